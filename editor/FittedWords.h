#pragma once

#include <juce_graphics/juce_graphics.h>

// Short texts printed in small boxes, such as the titles on the rocker
// switches. The framework's fitted text breaks a word that is wider than its
// box in the middle ("PERCUSSI / ON"); these break only between words.
namespace FittedWords
{
struct Layout
{
    juce::StringArray lines;
    // The font height to draw every line at: the given one, or smaller when a
    // word is too wide even squashed to the framework's minimum scale.
    float fontHeight = 0.0f;
};

// Words into at most maximumLines lines for a box of the given width: the fewest
// lines that fit, at most squashed to the minimum scale, and among those the
// most even; when no break fits, the most even of all, at a smaller font.
Layout layout (const juce::String& text, const juce::Font& font, float width, int maximumLines);

// Draws the text laid out so in the current font and colour, the lines
// centred in the box as a block, each line squashed only as far as it must.
void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, int maximumLines);
} // namespace FittedWords
