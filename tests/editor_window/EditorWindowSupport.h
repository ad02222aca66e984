#pragma once

#include "PluginProcessor.h"
#include <PluginEditor.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Records every set-and-notify that reaches a parameter's listeners: what the
// host layer hears.
class NotificationCounter : public juce::AudioProcessorParameter::Listener
{
public:
    struct Call
    {
        int index;
        float value;
    };

    void parameterValueChanged (int parameterIndex, float newValue) override
    {
        calls.push_back ({ parameterIndex, newValue });
        trace += 'v';
    }
    void parameterGestureChanged (int, bool starting) override
    {
        ++gestures;
        trace += starting ? 'b' : 'e';
    }

    int countFor (int index) const;

    std::vector<Call> calls;
    int gestures = 0;
    // In order: 'b' a gesture begins, 'v' a value, 'e' a gesture ends.
    std::string trace;
};

// A left-button mouse event on a component, for driving its mouse handlers.
inline juce::MouseEvent mouseAt (juce::Component& on, juce::Point<float> position, bool dragged)
{
    const auto now = juce::Time::getCurrentTime ();
    return { juce::Desktop::getInstance ().getMainMouseSource (), position,
        juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &on, &on, now,
        on.getLocalBounds ().getCentre ().toFloat (), now, 1, dragged };
}

// Presses the mouse at a point of the component, drags it by each offset in
// turn and lets go at the last.
inline void dragBy (juce::Component& on, juce::Point<float> from, const std::vector<juce::Point<float>>& offsets)
{
    on.mouseDown (mouseAt (on, from, false));

    for (auto offset : offsets)
        on.mouseDrag (mouseAt (on, from + offset, true));

    on.mouseUp (mouseAt (on, from + (offsets.empty () ? juce::Point<float> () : offsets.back ()), true));
}

// A processor, a counter on all its parameters, and an editor opened on demand.
class EditorWindowTest : public ::testing::Test
{
protected:
    EditorWindowTest ();
    ~EditorWindowTest () override;

    void openEditor ();

    // Runs the message loop until nothing is pending: the sliders' and the
    // preset box's asynchronous notifications, and queued button clicks.
    static void deliverPendingMessages ();

    juce::RangedAudioParameter& parameter (const char* id) const;
    int indexOf (const char* id) const;
    juce::Component& control (const char* id) const;
    juce::Slider& slider (const char* id) const;
    juce::ToggleButton& button (const char* id) const;
    // The switch of a parameter, or null when its control is no switch or it has none.
    juce::ToggleButton* switchOrNull (const char* id) const;

    // Every parameter's normalised value, in host order.
    std::vector<float> normalisedValues () const;

    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::File dataHome;
    VelmoranAudioProcessor processor;
    NotificationCounter host;
    std::unique_ptr<VelmoranAudioProcessorEditor> editor;
};
