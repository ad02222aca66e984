#include "FittedWords.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace FittedWords
{
namespace
{
// The widest line when the words are broken before each index in breaks.
float widestLine (const juce::StringArray& words, const std::vector<int>& breaks, const juce::Font& font)
{
    float widest = 0.0f;
    int start = 0;

    for (size_t i = 0; i <= breaks.size (); ++i)
    {
        const int end = i < breaks.size () ? breaks[i] : words.size ();
        widest = std::max (widest, font.getStringWidthFloat (words.joinIntoString (" ", start, end - start)));
        start = end;
    }

    return widest;
}

juce::StringArray linesFor (const juce::StringArray& words, const std::vector<int>& breaks)
{
    juce::StringArray lines;
    int start = 0;

    for (size_t i = 0; i <= breaks.size (); ++i)
    {
        const int end = i < breaks.size () ? breaks[i] : words.size ();
        lines.add (words.joinIntoString (" ", start, end - start));
        start = end;
    }

    return lines;
}
} // namespace

Layout layout (const juce::String& text, const juce::Font& font, float width, int maximumLines)
{
    auto words = juce::StringArray::fromTokens (text, true);
    words.removeEmptyStrings ();

    Layout result;
    result.fontHeight = font.getHeight ();

    if (words.isEmpty () || width <= 0.0f)
        return result;

    const float minimumScale = juce::Font::getDefaultMinimumHorizontalScaleFactor ();
    const int maxLines = std::clamp (maximumLines, 1, words.size ());

    // For each number of lines, the breaks that make the widest line narrowest
    // (the titles are a few words, so trying every choice costs nothing).
    std::vector<int> best;
    float bestWidest = std::numeric_limits<float>::max ();

    for (int lines = 1; lines <= maxLines; ++lines)
    {
        std::vector<int> breaks, chosen;
        float narrowest = std::numeric_limits<float>::max ();

        std::function<void (int)> choose = [&] (int from)
        {
            if ((int) breaks.size () == lines - 1)
            {
                const float widest = widestLine (words, breaks, font);

                if (widest < narrowest)
                {
                    narrowest = widest;
                    chosen = breaks;
                }

                return;
            }

            for (int at = from; at < words.size (); ++at)
            {
                breaks.push_back (at);
                choose (at + 1);
                breaks.pop_back ();
            }
        };

        choose (1);

        if (narrowest < bestWidest)
        {
            bestWidest = narrowest;
            best = chosen;
        }

        if (bestWidest * minimumScale <= width)
            break;
    }

    result.lines = linesFor (words, best);

    if (bestWidest * minimumScale > width)
        result.fontHeight *= width / (bestWidest * minimumScale);

    return result;
}

void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, int maximumLines)
{
    const auto fitted = layout (text, g.getCurrentFont (), box.getWidth (), maximumLines);
    const auto font = g.getCurrentFont ().withHeight (fitted.fontHeight);
    const float lineHeight = font.getHeight ();
    float y = box.getCentreY () - 0.5f * lineHeight * (float) fitted.lines.size ();

    for (const auto& line : fitted.lines)
    {
        const float natural = font.getStringWidthFloat (line);
        const auto lineFont = natural > box.getWidth () ? font.withHorizontalScale (box.getWidth () / natural) : font;

        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (lineFont, line, 0.0f, 0.0f);
        glyphs.justifyGlyphs (
            0, glyphs.getNumGlyphs (), box.getX (), y, box.getWidth (), lineHeight, juce::Justification::centred);
        glyphs.draw (g);
        y += lineHeight;
    }
}
} // namespace FittedWords
