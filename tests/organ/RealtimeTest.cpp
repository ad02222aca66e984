/*
 * Counts heap allocations while audio is processed, and expects none. The first test builds all
 * its MIDI messages and their events before counting starts, because each event points into its
 * message's bytes. It then runs the organ core through 22 blocks of 512 samples and one of 20000,
 * with notes on two channels, controllers, a system exclusive message, a program change, a learned
 * controller, split learning and cabinet model switches. The second test runs the Studio rotary
 * speaker through prepare, both speeds, short and long frames, stopping and reset, all inside the
 * count.
 */
#include "OrganHarness.h"
#include "StageFrames.h"

#include <AllocationCounter.h>
#include <stages/rotary/StudioRotary.h>

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// A raw MIDI message and the sample offset in its block where it takes effect.
struct Message
{
    std::vector<uint8_t> bytes;
    int offset;
};

// The messages as events, pointing into the messages.
std::vector<quarbell::MidiEvent> eventsOf (const std::vector<Message>& messages)
{
    std::vector<quarbell::MidiEvent> events;

    // Each event keeps a pointer to its message's bytes, so the messages must outlive the events
    // and must not be resized.
    for (const auto& m : messages)
        events.push_back ({ m.bytes.data (), (int32_t) m.bytes.size (), m.offset });

    return events;
}
} // namespace

TEST (Realtime, ProcessNeverAllocates)
{
    // Every stage of the chain running.
    OrganHarness organ (48000.0, OrganHarness::Tap::output);
    organ.set ("percussion", 1.0f);
    organ.set ("vcUpOnOff", 1.0f);
    organ.set ("vcDownOnOff", 1.0f);
    organ.set ("vcMode", 5.0f);
    organ.set ("reverbMix", 0.5f);
    organ.set ("leslieGain", 0.8f);
    organ.soloDrawbars ({ 0, 1, 2, 3, 4, 5, 6, 7, 8 });

    std::vector<float> left (512), right (512), longLeft (20000), longRight (20000);

    // Keys on both manuals, a split learn, speed switches and releases.
    std::vector<Message> chord;
    // Seventy note-ons, notes 30 to 99, alternating between channel 1 (0x90) and channel 2 (0x91),
    // one per sample offset from 0 to 69.
    for (int n = 0; n < 70; ++n)
        chord.push_back ({ { (uint8_t) (0x90 | (n % 2)), (uint8_t) (30 + n), 90 }, n });
    chord.push_back ({ { 0xb0, 1, 127 }, 10 });
    chord.push_back ({ { 0xb0, 1, 0 }, 20 });
    // A system exclusive message, framed by 0xf0 and 0xf7, in the middle of the block.
    chord.push_back ({ { 0xf0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xf7 }, 30 });
    // Drawbars, swell, volume, sustain pedal, a learned controller, a program change.
    for (int c = 12; c <= 29; ++c)
        chord.push_back ({ { 0xb3, (uint8_t) c, (uint8_t) (c * 5) }, c });
    chord.push_back ({ { 0xb0, 11, 20 }, 40 });
    chord.push_back ({ { 0xb0, 7, 90 }, 41 });
    chord.push_back ({ { 0xb0, 64, 127 }, 42 });
    // Controller 90 is assigned nowhere in this test; learning for reverbMix is armed below,
    // before any block is processed.
    chord.push_back ({ { 0xb0, 90, 64 }, 43 });
    chord.push_back ({ { 0xc0, 4 }, 44 });
    organ.core.controllers ().learn (quarbell::ParameterId::reverbMix);
    // The sort is stable, so messages at the same offset keep the order they were added in, and
    // the events reach the core in offset order.
    std::stable_sort (chord.begin (), chord.end (), [] (auto& a, auto& b) { return a.offset < b.offset; });

    std::vector<Message> releases;
    for (int n = 0; n < 70; n += 3)
        releases.push_back ({ { 0x80, (uint8_t) (30 + n), 0 }, 0 });

    const std::vector<Message> learn { { { 0x90, 50, 90 }, 0 } };
    const std::vector<Message> brake { { { 0xb0, 1, 64 }, 0 } };
    // Split learning is switched on before counting, so the single note of the learn events
    // reaches it inside the counted calls.
    organ.set ("splitlearn", 1.0f);

    // Building the event vectors allocates, so they are all built before counting starts.
    const auto chordEvents = eventsOf (chord), releaseEvents = eventsOf (releases), learnEvents = eventsOf (learn);
    const auto brakeEvents = eventsOf (brake);
    auto& settings = organ.settings;
    auto& core = organ.core;

    // Everything up to the stop call is counted, including the one 20000-sample block, which is
    // far longer than the 512-sample blocks before it.
    quarbell::test::startCountingAllocations ();
    core.process (left.data (), right.data (), 512, settings, learnEvents.data (), (int) learnEvents.size ());
    core.process (left.data (), right.data (), 512, settings, chordEvents.data (), (int) chordEvents.size ());
    for (int i = 0; i < 20; ++i)
    {
        // The cabinet changes model twice, crossfading, and brakes from the wheel.
        if (i == 8 || i == 14)
            settings[quarbell::ParameterId::rotaryModel] = i == 8 ? 1.0f : 0.0f;

        // Block 5 releases notes 30, 33 and so on up to 99 with channel 1 note-offs, block 10 sets
        // the modulation wheel to 64, and every other block repeats the single note-on.
        const auto& events = i == 5 ? releaseEvents : i == 10 ? brakeEvents : learnEvents;
        core.process (left.data (), right.data (), 512, settings, events.data (), (int) events.size ());
    }
    core.process (longLeft.data (), longRight.data (), 20000, settings, learnEvents.data (), (int) learnEvents.size ());
    const int allocations = quarbell::test::stopCountingAllocations ();

    EXPECT_EQ (allocations, 0);
    // The left buffer holds the last 512-sample block, so the chord must still sound there.
    EXPECT_GT (*std::max_element (left.begin (), left.end ()), 0.0f);
}

TEST (Realtime, StudioRotaryNeverAllocates)
{
    auto speaker = std::make_unique<quarbell::StudioRotary> ();
    // The left input is a constant 0.25 and the right starts at zero.
    std::vector<float> left (20000, 0.25f), right (20000);
    quarbell::StudioRotarySettings settings;

    quarbell::test::startCountingAllocations ();
    // The speaker is built before counting starts, but preparing it at 96 kHz is counted, so
    // prepare must not allocate either.
    speaker->prepare (96000.0, 512);

    for (bool fast : { true, false })
    {
        settings.fast = fast;
        settings.micAngleDegrees = fast ? 90.0f : 180.0f;
        // Each speed gets a 512-sample frame and then a 20000-sample one, longer than the block
        // size given to prepare.
        speaker->process (
            quarbell::test::frameOf (left.data (), 512), quarbell::test::frameOf (right.data (), 512), settings);
        speaker->process (
            quarbell::test::frameOf (left.data (), 20000), quarbell::test::frameOf (right.data (), 20000), settings);
    }

    settings.stop = true;
    // A three-sample frame with the stop flag set, then a reset, are both counted as well.
    speaker->process (quarbell::test::frameOf (left.data (), 3), quarbell::test::frameOf (right.data (), 3), settings);
    speaker->reset ();

    EXPECT_EQ (quarbell::test::stopCountingAllocations (), 0);
}
