#include "OrganHarness.h"

#include <gtest/gtest.h>
#include <presets/FactoryPresets.h>

#include <vector>

using Tap = OrganHarness::Tap;
using Message = OrganHarness::SongMessage;

namespace
{
std::vector<uint8_t> cc (int number, int value, int channel = 1)
{
    return { (uint8_t) (0xb0 | (channel - 1)), (uint8_t) number, (uint8_t) value };
}

std::vector<uint8_t> on (int note, int channel = 1)
{
    return { (uint8_t) (0x90 | (channel - 1)), (uint8_t) note, 100 };
}

std::vector<uint8_t> off (int note, int channel = 1)
{
    return { (uint8_t) (0x80 | (channel - 1)), (uint8_t) note, 0 };
}

std::vector<uint8_t> program (int number)
{
    return { 0xc0, (uint8_t) number };
}

// A song that moves every kind of parameter MIDI reaches, each at an odd
// sample: notes on the three divisions, drawbars of every division, swell,
// volume, the modulation wheel, the sustain pedal, learned controllers
// (scanner mode, reverb, cabinet model, mic angle), program changes, and
// all sound off.
std::vector<Message> busySong ()
{
    std::vector<Message> song {
        { 0, program (0) },
        { 7, on (60) },
        { 13, on (64) },
        { 101, on (48, 2) },
        { 333, on (36, 3) },
        { 517, cc (12, 90) },
        { 518, cc (13, 40) },
        { 700, cc (11, 30) },
        { 1111, cc (21, 0, 2) },
        { 1500, cc (7, 100) },
        { 1501, cc (33, 20) },
        { 2049, cc (1, 127) },
        { 2500, cc (70, 127) }, // learned: cabinet model, Studio
        { 2777, cc (71, 10) }, // learned: mic angle
        { 3001, cc (11, 127) },
        { 3333, on (67) },
        { 4097, cc (1, 60) }, // Studio: the wheel's stop zone
        { 4500, cc (72, 100) }, // learned: scanner mode
        { 5003, cc (73, 120) }, // learned: reverb mix
        { 5555, cc (64, 127) }, // sustain pedal: toggles the rotor
        { 6000, cc (64, 0) },
        { 6001, program (1) },
        { 6002, on (72) },
        { 7000, off (60) },
        { 7001, cc (70, 0) }, // back to Classic: crossfade
        { 7777, cc (7, 60) },
        { 8191, cc (120, 0) }, // all sound off
        { 8200, on (62) },
        { 8203, cc (14, 0) },
        { 9001, program (0) },
        { 9001, on (65) },
        { 10007, cc (11, 80) },
        { 11000, off (62) },
        { 11500, off (65) },
    };

    // A fader sweep of 64 messages inside one 512-sample block.
    for (int i = 0; i < 64; ++i)
        song.push_back ({ 12288 + 7 * i + (i % 3), cc (15, 2 * i) });

    std::stable_sort (song.begin (), song.end (), [] (const Message& a, const Message& b) { return a.at < b.at; });
    return song;
}

// Where two renders first part, or -1.
long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    const auto n = std::min (a.size (), b.size ());

    for (size_t i = 0; i < n; ++i)
        if (!(a[i] == b[i]))
            return (long) i;

    return a.size () == b.size () ? -1 : (long) n;
}

OrganHarness::Block playBusySong (const std::vector<int>& blockSizes)
{
    OrganHarness organ (48000.0, Tap::output);
    auto& map = organ.core.controllers ();
    map.assign (70, quarbell::ParameterId::rotaryModel);
    map.assign (71, quarbell::ParameterId::micAngle);
    map.assign (72, quarbell::ParameterId::vcMode);
    map.assign (73, quarbell::ParameterId::reverbMix);
    organ.set ("vcDownOnOff", 1.0f);
    return organ.playMessages (busySong (), blockSizes, 16000);
}
} // namespace

// Every message that moves a parameter takes effect at its own sample, like
// a note: the host's block size changes no bit of the song.
TEST (MidiTiming, SongOfControllersAndProgramChangesRendersTheSameBitsAtAnyBlockSize)
{
    const auto reference = playBusySong ({ 1 });

    for (const auto& sizes : std::vector<std::vector<int>> { { 64 }, { 512 }, { 2048 }, { 1000, 37, 4096, 1, 333 } })
    {
        const auto b = playBusySong (sizes);
        EXPECT_EQ (firstDifference (b.left, reference.left), -1) << "first block size " << sizes[0];
        EXPECT_EQ (firstDifference (b.right, reference.right), -1) << "first block size " << sizes[0];
    }
}

// A song that opens with a program change and plays a chord 10 ms later, in
// the same block, sounds exactly as the chord played on that factory preset
// from the start.
TEST (MidiTiming, ProgramChangeThenChordSoundsAsThePresetFromTheStart)
{
    const std::vector<Message> chord { { 480, on (60) }, { 480, on (64) }, { 480, on (67) }, { 480, on (72) } };

    for (int k : { 0, 1, 12 })
    {
        OrganHarness changed (48000.0, Tap::output);
        auto song = chord;
        song.insert (song.begin (), { 0, program (k) });
        const auto a = changed.playMessages (song, { 2048 }, 9600);

        OrganHarness preset (48000.0, Tap::output);
        for (const auto& v : quarbell::factoryPreset (k))
            if (quarbell::presetApplies (v.id))
                preset.parameters.set (v.id, v.value);
        const auto b = preset.playMessages (chord, { 2048 }, 9600);

        EXPECT_EQ (a.left, b.left) << "program " << k;
        EXPECT_EQ (a.right, b.right) << "program " << k;
    }
}

// A swell step lands on its own sample: the output before it is the
// output of an organ that never got the message.
TEST (MidiTiming, SwellStepChangesNothingBeforeItsSample)
{
    const std::vector<Message> chord { { 0, on (60) }, { 0, on (67) } };
    auto withStep = chord;
    withStep.push_back ({ 1321, cc (11, 0) });

    OrganHarness steady (48000.0, Tap::drive);
    OrganHarness stepped (48000.0, Tap::drive);
    const auto a = steady.playMessages (chord, { 2048 }, 4096);
    const auto b = stepped.playMessages (withStep, { 2048 }, 4096);

    // The drive rounds to its curve's steps, so the glide shows within a few samples.
    const long first = firstDifference (a.left, b.left);
    EXPECT_GE (first, 1321);
    EXPECT_LT (first, 1321 + 8);
}
