// Recorded outputs of every effect stage and of the whole chain. The stage
// loops are free to be restructured for speed, but not a single output bit
// may change: the hashes below were taken from the plain implementation.

#include "StageFrames.h"
#include <PerfTestSupport.h>

#include <BlockPattern.h>
#include <Organ.h>
#include <ParameterValues.h>
#include <stages/drive/PreampDrive.h>
#include <stages/filter/Sos.h>
#include <stages/reverb/Reverb.h>
#include <stages/rotary/RotarySpeaker.h>
#include <stages/scanner/VibratoChorus.h>
#include <tables/FilterSets.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using perftest::SampleHash;

namespace
{
// 96000 samples is two seconds at 48 kHz and half a second at 192 kHz, so each rate runs through
// the same block pattern over the same length.
constexpr int goldenSamples = 96000;

using quarbell::test::inBlocks;

std::string hex (uint64_t v)
{
    char text[32];
    // The ull suffix makes a mismatch print each hash in the form written in this file, so a new
    // value can be copied straight in; 32 bytes hold the 2 + 16 + 3 characters and the terminator.
    std::snprintf (text, sizeof text, "0x%016llxull", (unsigned long long) v);
    return text;
}
} // namespace

// ---- Filter cascades ----------------------------------------------------------

struct SosCase
{
    quarbell::FilterFamily family;
    const char* name;
    uint64_t hash;
};

class GoldenSos : public ::testing::TestWithParam<SosCase>
{
};

TEST_P (GoldenSos, EveryFamilyAtFourRatesKeepsItsOutput)
{
    const auto& c = GetParam ();
    SampleHash hash;

    // One hash runs across all four rates, so a single recorded value covers them, and their order
    // is part of it.
    for (int rate : { 44100, 48000, 96000, 192000 })
    {
        quarbell::Sos sos;
        sos.bind (quarbell::filterSet (c.family, rate));
        auto signal = perftest::testSignal (goldenSamples, rate);

        // The cascade writes back into signal, which is hashed whole once every block has gone
        // through.
        inBlocks (goldenSamples, [&] (int from, int n, int) { sos.SosApply ({ signal.data () + from, n, rate }); });
        hash.add (signal.data (), goldenSamples);

        // The state itself carries over to the next block.
        for (int s = 0; s < sos.sections (); ++s)
        {
            // Each section's two state values are hashed after the run, so a loop that gave the
            // right output but left different state for the next block would still fail.
            const float state[2] { sos.state1 (s), sos.state2 (s) };
            hash.add (&state[0], 1);
            hash.add (&state[1], 1);
        }
    }

    // Both sides go through hex so that a failure shows the two hashes in source form; the
    // absolute sum goes along with the family name.
    EXPECT_EQ (hex (hash.value), hex (c.hash)) << c.name << " sum " << hash.absoluteSum;
}

INSTANTIATE_TEST_SUITE_P (Families, GoldenSos,
    ::testing::Values (SosCase { quarbell::FilterFamily::preamp, "preamp", 0x83443f2ec0d18b68ull },
        SosCase { quarbell::FilterFamily::lowCut, "lowCut", 0xfd719d10592a1d1aull },
        SosCase { quarbell::FilterFamily::horn, "horn", 0x77af56fcab0816e2ull },
        SosCase { quarbell::FilterFamily::hornHighPass, "hornHighPass", 0xe4205c2a64d23282ull },
        SosCase { quarbell::FilterFamily::bass, "bass", 0xfb5d857f4f41643dull }),
    [] (const auto& param) { return std::string (param.param.name); });

// ---- Effect stages --------------------------------------------------------------

TEST (GoldenStages, ScannerThroughAllPositionsAndSwitching)
{
    SampleHash hash;

    for (int rate : { 48000, 44100 })
    {
        quarbell::VibratoChorus scanner;
        scanner.prepare (rate, 9000);
        auto signal = perftest::testSignal (goldenSamples, rate);

        inBlocks (goldenSamples,
            [&] (int from, int n, int block)
            {
                // Blocks 7, 20, 33 and so on skip the call, so the scanner must pick up again from
                // the state it had.
                if (block % 13 == 7)
                    return; // switched off: the object stands still

                // block % 8 gives 0..7, so positions run from -1 to 6, and both -1 and 6 lie
                // beyond 0..5; block 0 asks for -1 and block 7 for 6.
                const float position = (float) (block % 8) - 1.0f; // -1 is outside 0..5
                const auto setting = quarbell::vibratoSetting (position);
                scanner.Apply ({ signal.data () + from, n, rate }, setting);
            });

        hash.add (signal.data (), goldenSamples);
        // The phase at the end is hashed too, so a change in how it advances shows even where the
        // samples agree.
        const float phase = scanner.phase ();
        hash.add (&phase, 1);
    }

    EXPECT_EQ (hex (hash.value), hex (0xe096f694231fae09ull)) << hash.absoluteSum;
}

TEST (GoldenStages, PreampAndDriveOverTheWholeGainRange)
{
    SampleHash hash;
    // Seven gains cycle with the block index; block 9 takes 9 % 7 = 2, which is 0.25.
    const float gains[] { 0.01f, 0.2f, 0.25f, 0.3f, 0.5f, 0.75f, 1.0f };

    for (int rate : { 48000, 192000 })
    {
        quarbell::PreampDrive drive;
        drive.useFilterSets (quarbell::filterSet (quarbell::FilterFamily::preamp, rate),
            quarbell::filterSet (quarbell::FilterFamily::lowCut, rate));
        auto upper = perftest::testSignal (goldenSamples, rate, 0.6f);
        // The lower manual's signal differs from the upper one in its rate argument and in 0.4
        // against 0.6, so swapped inputs change the result.
        auto lower = perftest::testSignal (goldenSamples, rate / 2, 0.4f);

        inBlocks (goldenSamples,
            [&] (int from, int n, int block)
            {
                drive.process ({ upper.data () + from, n, rate }, { lower.data () + from, n, rate },
                    quarbell::PreampDriveSettings { gains[(size_t) block % std::size (gains)] });
            });

        // Only upper is hashed: the stage's result is read back from the upper buffer.
        hash.add (upper.data (), goldenSamples);
    }

    EXPECT_EQ (hex (hash.value), hex (0xc4690c7366639bc2ull)) << hash.absoluteSum;
}

TEST (GoldenStages, ReverbWithChangingRoomMixAndAttenuation)
{
    SampleHash hash;
    const float rooms[] { 25.0f, 10.0f, 100.0f, 55.5f };
    const float mixes[] { 0.5f, 1.0f, 0.0f };
    const float attenuations[] { 0.7f, 0.95f, 0.2f, 0.828f, 0.5f };

    for (int rate : { 48000, 192000 })
    {
        auto reverb = std::make_unique<quarbell::Reverb> ();
        reverb->prepare (rate, 9000);
        auto signal = perftest::testSignal (goldenSamples, rate);

        inBlocks (goldenSamples,
            [&] (int from, int n, int block)
            {
                const auto b = (size_t) block;
                // Room changes every 7 blocks, mix every 3 and attenuation every 5, so their
                // changes seldom land together; block 21 takes room 55.5, mix 1.0 and attenuation
                // 0.5.
                reverb->process (quarbell::test::frameOf (signal.data () + from, n),
                    { rooms[(b / 7) % std::size (rooms)], mixes[(b / 3) % std::size (mixes)],
                        attenuations[(b / 5) % std::size (attenuations)] });
            });

        hash.add (signal.data (), goldenSamples);
    }

    EXPECT_EQ (hex (hash.value), hex (0x91a543f26dbfdccaull)) << hash.absoluteSum;
}

TEST (GoldenStages, RotarySpeakerSpeedsMixesBypassAndRateChange)
{
    SampleHash hash;
    // Made once, outside the rate loop, so the second and third rates run on an object that has
    // already played.
    auto rotary = std::make_unique<quarbell::RotarySpeaker> ();
    const float mixes[] { 0.4f, 0.0f, 1.0f, 0.75f };

    for (int rate : { 48000, 96000, 44100 })
    {
        // A new rate on the running object: its rotors and lines carry on.
        rotary->prepare (rate, 9000);
        rotary->useFilterSets (quarbell::filterSet (quarbell::FilterFamily::horn, rate),
            quarbell::filterSet (quarbell::FilterFamily::hornHighPass, rate),
            quarbell::filterSet (quarbell::FilterFamily::bass, rate));
        auto left = perftest::testSignal (goldenSamples, rate);
        // The right buffer starts at 99 rather than 0, so whatever the stage leaves in it goes
        // into the hash as well.
        std::vector<float> right (left.size (), 99.0f);

        inBlocks (goldenSamples,
            [&] (int from, int n, int block)
            {
                // Bypass falls on blocks 4, 13, 22 and so on; fast holds for blocks 5 to 9, 15 to
                // 19 and so on; the mix changes every 4 blocks.
                const bool on = block % 9 != 4;
                const bool fast = (block / 5) % 2 == 1;
                rotary->process (quarbell::test::frameOf (left.data () + from, n),
                    quarbell::test::frameOf (right.data () + from, n),
                    quarbell::RotarySpeakerSettings { on, fast, mixes[(size_t) (block / 4) % std::size (mixes)] });
            });

        hash.add (left.data (), goldenSamples);
        hash.add (right.data (), goldenSamples);
        const float speed = rotary->speed ();
        // The angles are narrowed to float so they can be hashed like the samples.
        const auto horn = (float) rotary->hornAngleRevolutions (), bass = (float) rotary->bassAngleRevolutions ();
        hash.add (&speed, 1);
        hash.add (&horn, 1);
        hash.add (&bass, 1);
    }

    EXPECT_EQ (hex (hash.value), hex (0x9b4f3229a327d486ull)) << hash.absoluteSum;
}

// ---- The whole chain -------------------------------------------------------------

namespace
{
// Drives a whole organ block by block with events and hears the parameter changes it reports back.
struct ChainRun : quarbell::OrganListener
{
    explicit ChainRun (quarbell::OutputTap tap)
        : organ (std::make_unique<quarbell::Organ> ())
    {
        organ->setOutputTap (tap);
        // Prepared at 48 kHz once; the event times below are sample counts at that rate.
        organ->prepare (48000.0, 512);
    }

    // Through the normalised value, as a host sets the plug-in's parameters.
    void set (const char* id, float value)
    {
        // The id is looked up in the parameter table and the value stored in the plain store that
        // render turns into settings.
        parameters.set (static_cast<quarbell::ParameterId> (quarbell::parameterIndex (id)), value);
    }

    void drawbars (const char* prefix, float value)
    {
        // Sets the nine drawbars named prefix0 to prefix8.
        for (int k = 0; k < 9; ++k)
            set ((std::string (prefix) + std::to_string (k)).c_str (), value);
    }

    struct Event
    {
        int time;
        std::vector<uint8_t> message;
    };

    // Renders total samples in the block pattern, sending each event with the
    // block in which its time falls; hashes both channels.
    SampleHash render (int total, const std::vector<Event>& events)
    {
        SampleHash hash;
        size_t next = 0;

        inBlocks (total,
            [&] (int from, int n, int)
            {
                std::vector<quarbell::MidiEvent> midi;

                // Events must be sorted by time: the loop stops at the first one at or past the
                // block's end, and every earlier one goes into this block.
                while (next < events.size () && events[next].time < from + n)
                {
                    const auto& message = events[next++].message;
                    midi.push_back ({ message.data (), (int32_t) message.size (), 0 });
                }

                std::vector<float> left ((size_t) n), right ((size_t) n);
                // Settings are read again for each block, so a change the organ reported through
                // organChangedParameter during the last block takes effect in this one.
                auto settings = parameters.organSettings ();
                // Passing this as the listener is what lets the modulation wheel's rotor change
                // come back into parameters.
                organ->process (left.data (), right.data (), n, settings, midi.data (), (int) midi.size (), this);
                hash.add (left.data (), n);
                hash.add (right.data (), n);
            });

        return hash;
    }

    // The modulation wheel switches the rotor: the plug-in keeps that in its parameter.
    void organChangedParameter (quarbell::ParameterId id, float value) override { parameters.set (id, value); }

    std::unique_ptr<quarbell::Organ> organ;
    quarbell::ParameterValues parameters;
};

std::vector<uint8_t> noteOn (int channel, int note, int velocity)
{
    // 0x8f plus a channel counted from 1 gives the note-on status bytes 0x90 to 0x9f.
    return { (uint8_t) (0x8f + channel), (uint8_t) note, (uint8_t) velocity };
}

std::vector<uint8_t> noteOff (int channel, int note)
{
    // 0x7f plus the channel gives the note-off status bytes, starting at 0x80.
    return { (uint8_t) (0x7f + channel), (uint8_t) note, 0 };
}

std::vector<uint8_t> controller (int channel, int number, int value)
{
    // 0xaf plus the channel gives the control-change status bytes, starting at 0xb0.
    return { (uint8_t) (0xaf + channel), (uint8_t) number, (uint8_t) value };
}
} // namespace

struct ChainCase
{
    quarbell::OutputTap tap;
    const char* name;
    uint64_t hash;
};

class GoldenChain : public ::testing::TestWithParam<ChainCase>
{
};

// Every stage on, but at most one sounding contribution per manual at a time
// (the upper manual sounds only its percussion, the lower one drawbar of one
// key), so the generator's sums are exact and every bit is fixed.
TEST_P (GoldenChain, EverythingOnWithOneVoicePerManual)
{
    const auto& c = GetParam ();
    ChainRun organ (c.tap);
    organ.drawbars ("drawbar", 8.0f);
    organ.drawbars ("lowdrawbar", 8.0f);
    // One lower drawbar is set apart from the rest.
    organ.set ("lowdrawbar3", 2.5f);
    organ.set ("percussion", 1.0f);
    organ.set ("percSpeed", 1.0f);
    organ.set ("vcUpOnOff", 1.0f);
    organ.set ("vcDownOnOff", 1.0f);
    organ.set ("vcMode", 5.0f);
    organ.set ("reverbMix", 0.5f);
    organ.set ("leslieGain", 0.8f);
    organ.set ("keyClickLevel", 3.0f);
    organ.set ("upperLowerBalance", 0.3f);
    organ.set ("leakageLevel", 0.5f);

    // Channel 1 carries the upper manual's keys and channel 2 the lower's, and no two keys of one
    // channel overlap; controller 1 at 127 and then 0 switches the rotor one way and back.
    const std::vector<ChainRun::Event> events {
        { 0, noteOn (1, 60, 100) },
        { 0, noteOn (2, 48, 100) },
        { 24000, noteOff (1, 60) },
        { 30000, noteOn (1, 67, 90) },
        { 40000, controller (1, 1, 127) },
        { 60000, noteOff (2, 48) },
        { 66000, noteOn (2, 55, 90) },
        { 80000, noteOff (1, 67) },
        { 90000, noteOn (1, 84, 90) },
        { 100000, controller (1, 1, 0) },
        { 130000, noteOff (1, 84) },
        { 135000, noteOff (2, 55) },
    };

    // 144000 samples are three seconds at 48 kHz, past the last event at 135000, so the final
    // release is in the hash.
    const auto hash = organ.render (144000, events);
    EXPECT_EQ (hex (hash.value), hex (c.hash)) << c.name << " sum " << hash.absoluteSum;
}

INSTANTIATE_TEST_SUITE_P (Taps, GoldenChain,
    ::testing::Values (ChainCase { quarbell::OutputTap::generator, "generator", 0xc092df55b8196b7aull },
        ChainCase { quarbell::OutputTap::scanner, "scanner", 0x618a250b23a62dd0ull },
        ChainCase { quarbell::OutputTap::drive, "drive", 0x860a77af9acf047dull },
        ChainCase { quarbell::OutputTap::reverb, "reverb", 0x1b177d9df11f0679ull },
        ChainCase { quarbell::OutputTap::output, "output", 0x5a681206cad82828ull }),
    [] (const auto& param) { return std::string (param.param.name); });
