#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The host's window around a plug-in's editor, shown and given settleMs of
// the message loop to paint.
struct HostWindow : juce::DocumentWindow
{
    HostWindow (juce::AudioProcessorEditor& editor, int settleMs)
        : juce::DocumentWindow ("Quarbell host test", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&editor, true);
        setVisible (true);
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (settleMs);
    }
};
