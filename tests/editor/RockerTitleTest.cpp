// The printed texts of the rocker switches, read back from the glyphs the
// drawing code hands to the renderer: which lines it draws, in which font and
// where their ink falls.

#include "EditorTestSupport.h"

#include <map>
#include <vector>

namespace
{
// A software renderer that also notes every glyph drawn, with its font and place.
class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    struct Glyph
    {
        int number;
        juce::Font font;
        juce::AffineTransform transform;
    };

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        glyphs.push_back ({ glyphNumber, getFont (), t });
        LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
    }

    std::vector<Glyph> glyphs;
};

// One line of drawn text: its letters (spaces are not drawn), font and ink.
struct DrawnLine
{
    juce::String letters;
    juce::Font font;
    juce::Rectangle<float> ink;
};

// The glyphs grouped by baseline, top to bottom, each line left to right.
std::vector<DrawnLine> readLines (const std::vector<GlyphRecorder::Glyph>& glyphs, const juce::String& alphabet)
{
    std::map<int, std::vector<const GlyphRecorder::Glyph*>> byBaseline;

    for (auto& g : glyphs)
        byBaseline[juce::roundToInt (g.transform.getTranslationY () * 100.0f)].push_back (&g);

    std::vector<DrawnLine> lines;

    for (auto& [baseline, row] : byBaseline)
    {
        std::sort (row.begin (), row.end (),
            [] (auto* a, auto* b) { return a->transform.getTranslationX () < b->transform.getTranslationX (); });

        DrawnLine line { {}, row.front ()->font, {} };

        for (auto* g : row)
        {
            // Which letter the glyph is, found through the same typeface.
            juce::juce_wchar letter = '?';

            for (auto c : alphabet)
            {
                juce::Array<int> numbers;
                juce::Array<float> offsets;
                g->font.getGlyphPositions (juce::String::charToString (c), numbers, offsets);

                if (numbers.size () == 1 && numbers[0] == g->number)
                    letter = c;
            }

            line.letters += juce::String::charToString (letter);

            // The renderer scales the unit-height outline by the font's size.
            juce::Path outline;
            g->font.getTypefacePtr ()->getOutlineForGlyph (g->number, outline);
            const auto scale = juce::AffineTransform::scale (
                g->font.getHeight () * g->font.getHorizontalScale (), g->font.getHeight ());
            const auto ink = outline.getBoundsTransformed (scale.followedBy (g->transform));
            line.ink = line.ink.isEmpty () ? ink : line.ink.getUnion (ink);
        }

        lines.push_back (line);
    }

    return lines;
}

class RockerTitles : public GuiTest
{
protected:
    OtherLookAndFeel lookAndFeel;
};
} // namespace

// A 60 x 70 rocker has a 42 x 70 plate, so the title's box is (5, b - 2, 32, 70),
// with b 0 when on and 5 when off. Every title must keep its words whole, in at
// most two lines, with all its ink inside the box's width; a word wider than the
// box is squashed, and made smaller still if squashing to 70 % is not enough.
TEST_F (RockerTitles, BreakOnlyBetweenWordsAndFitTheBox)
{
    if (juce::Font::findAllTypefaceNames ().isEmpty ())
        GTEST_SKIP () << "no fonts to draw titles with";

    const juce::Font natural (7.5f, juce::Font::bold);
    const float boxLeft = 5.0f, boxWidth = 32.0f, slack = 0.5f;

    for (const auto& r : rockerTexts)
        for (bool on : { false, true })
        {
            SCOPED_TRACE (juce::String (r.name) + (on ? " on" : " off"));

            juce::ToggleButton button (r.name);
            button.setName (r.name);
            button.setBounds (0, 0, 60, 70);
            button.setToggleState (on, juce::dontSendNotification);

            juce::Image image (juce::Image::ARGB, 60, 70, true);
            GlyphRecorder recorder (image);
            {
                juce::Graphics g (recorder);
                lookAndFeel.drawToggleButton (g, button, false, false);
            }

            const auto lines = readLines (recorder.glyphs, juce::String (r.top) + r.bottom + r.title);

            // The captions first and last, the title's lines between them.
            ASSERT_GE (lines.size (), 3u);
            ASSERT_LE (lines.size (), 4u) << "the title takes at most two lines";
            EXPECT_EQ (lines.front ().letters, r.top);
            EXPECT_EQ (lines.back ().letters, r.bottom);

            const auto words = juce::StringArray::fromTokens (r.title, " ", "");
            int word = 0;
            const float b = on ? 0.0f : 5.0f;
            const float boxTop = b - 2.0f;
            float smallest = natural.getHeight (), mostSquashed = 1.0f;

            for (size_t i = 1; i + 1 < lines.size (); ++i)
            {
                const auto& line = lines[i];

                // Whole words, in order: the line is the next few of them.
                juce::String expected;
                juce::StringArray lineWords;

                while (word < words.size () && expected.length () < line.letters.length ())
                {
                    expected += words[word];
                    lineWords.add (words[word++]);
                }

                EXPECT_EQ (line.letters, expected) << "a word broken or cut";

                // Inside the box, and below the line above.
                EXPECT_GE (line.ink.getX (), boxLeft - slack) << line.letters;
                EXPECT_LE (line.ink.getRight (), boxLeft + boxWidth + slack) << line.letters;
                EXPECT_GE (line.ink.getY (), boxTop) << line.letters;
                EXPECT_LE (line.ink.getBottom (), boxTop + 70.0f) << line.letters;

                if (i > 1)
                {
                    EXPECT_GE (line.ink.getY (), lines[i - 1].ink.getBottom ()) << line.letters;
                }

                // Never larger than the caption font, and no smaller than it needs.
                EXPECT_LE (line.font.getHeight (), natural.getHeight () + 1.0e-4f) << line.letters;
                EXPECT_LE (line.font.getHorizontalScale (), 1.0f + 1.0e-4f) << line.letters;
                smallest = std::min (smallest, line.font.getHeight ());
                mostSquashed = std::min (mostSquashed, line.font.getHorizontalScale ());

                const float naturalWidth = natural.getStringWidthFloat (lineWords.joinIntoString (" "));
                EXPECT_GE (line.ink.getWidth (), 0.85f * std::min (boxWidth, naturalWidth))
                    << line.letters << " drawn smaller than it needs";
            }

            EXPECT_EQ (word, words.size ()) << "words missing from the title";

            // A smaller font only once a line is squashed to 70 %.
            if (smallest < natural.getHeight () - 1.0e-4f)
            {
                EXPECT_LE (mostSquashed, 0.7f + 1.0e-4f);
            }
        }
}
