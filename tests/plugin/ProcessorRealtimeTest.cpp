#include "ProcessorHarness.h"

#include <AllocationCounter.h>

#include <gtest/gtest.h>

TEST (Realtime, ProcessBlockNeverAllocates)
{
    // Every stage of the chain running.
    ProcessorHarness organ (48000.0, VelmoranAudioProcessor::Tap::output);
    organ.set ("percussion", 1.0f);
    organ.set ("vcUpOnOff", 1.0f);
    organ.set ("vcDownOnOff", 1.0f);
    organ.set ("vcMode", 5.0f);
    organ.set ("reverbMix", 0.5f);
    organ.set ("leslieGain", 0.8f);

    for (int k = 0; k < 9; ++k)
        organ.set (("drawbar" + juce::String (k)).toRawUTF8 (), 0.0f);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::AudioBuffer<float> longBuffer (2, 20000);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    // Keys on both manuals, a split learn, speed switches and releases.
    for (int n = 0; n < 70; ++n)
        midi.addEvent (juce::MidiMessage::noteOn (1 + n % 2, 30 + n, (juce::uint8) 90), n);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 10);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 0), 20);
    const juce::uint8 sysex[] { 0xf0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xf7 };
    midi.addEvent (sysex, (int) sizeof (sysex), 30);
    // Controllers and a program change, each set and notified on this thread.
    for (int c = 12; c <= 34; ++c)
        midi.addEvent (juce::MidiMessage::controllerEvent (3, c, c * 3), 31);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 11, 40), 32);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 33);
    midi.addEvent (juce::MidiMessage::programChange (1, 5), 34);
    organ.processor.controllerMap ().learn (quarbell::ParameterId::reverbMix);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 90, 64), 35);

    juce::MidiBuffer releases;
    releases.ensureSize (4096);
    for (int n = 0; n < 70; n += 3)
        releases.addEvent (juce::MidiMessage::noteOff (1, 30 + n), 0);

    organ.set ("splitlearn", 1.0f);
    juce::MidiBuffer learn;
    learn.ensureSize (256);
    learn.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 90), 0);

    quarbell::test::startCountingAllocations ();
    organ.processor.processBlock (buffer, learn);
    organ.processor.processBlock (buffer, midi);
    for (int i = 0; i < 20; ++i)
        organ.processor.processBlock (buffer, i == 5 ? releases : learn);
    organ.processor.processBlock (longBuffer, learn);
    const int allocations = quarbell::test::stopCountingAllocations ();

    EXPECT_EQ (allocations, 0);
    EXPECT_GT (buffer.getMagnitude (0, 512), 0.0f);
}
