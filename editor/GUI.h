#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// Holds the eight embedded pictures of the editor, decoded once through the
// image cache. Nothing displays it: it is only a holder for the images.
class GUI : public juce::Component
{
public:
    // One encoded picture: its bytes and their count.
    struct Source
    {
        const void* data;
        int size;
    };

    // In the order of the members below.
    using Sources = std::array<Source, 8>;

    // The pictures compiled into the plug-in, and the same drawn at twice
    // their size for a zoomed window.
    static Sources embeddedSources ();
    static Sources embeddedSharpSources ();

    GUI ();

    // Decodes the given pictures instead; a source that does not decode
    // leaves its image null and the others are still loaded. Without sharp
    // sources a zoomed window scales the given pictures.
    explicit GUI (const Sources& sources, const Sources& sharpSources = {});

    ~GUI () override;

    void resized () override { }

    juce::Image backImage;
    juce::Image buttonImage;
    juce::Image buttonOnImage;
    juce::Image buttonOffImage;
    juce::Image slidderbuttonImage;
    juce::Image dbblackImage;
    juce::Image dbwhiteImage;
    juce::Image dbbrownImage;

    // The picture to draw at physicalScale device pixels per pixel: its
    // twice-size version above 1 where there is one, else the picture itself.
    const juce::Image& atScale (const juce::Image& picture, float physicalScale) const noexcept;

private:
    std::array<juce::Image, 8> sharp;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI)
};
