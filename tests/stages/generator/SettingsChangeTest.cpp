// Settings changes handed to the generator within one call must give exactly
// the bits and the state of rendering the stretches between them in calls of
// their own: keys clicking in and releasing, percussion and its tails,
// pedals, and changes of every setting, tune included.

#include "OrganHarness.h"
#include "StageFrames.h"
#include <stages/generator/ToneGenerator.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using quarbell::GeneratorBlockSettings;
using quarbell::GeneratorSettingsChange;
using quarbell::ToneGenerator;

namespace
{
constexpr int blockSize = 200; // over three chunk boundaries
constexpr int numBlocks = 14;

// The settings a change may bring, each differing from the first in a few
// values: drawbars (some pushed in to 0, which drops their terms), balance
// and leakage, percussion off, its drawbar, decay and the click, the pedals
// and release, and the tune away from 440 and back.
GeneratorBlockSettings variant (int which, const ToneGenerator& g)
{
    GeneratorBlockSettings s;

    for (int k = 0; k < quarbell::numDrawbars; ++k)
    {
        s.upperGain[k] = ToneGenerator::drawbarGain ((float) (k % 3));
        s.lowerGain[k] = ToneGenerator::drawbarGain ((float) (k % 4) + 0.5f);
    }

    s.pedalGain[0] = ToneGenerator::drawbarGain (0.0f);
    s.pedalGain[1] = ToneGenerator::drawbarGain (3.0f);
    s.releaseStep = g.releaseStep ();
    s.keyClickStep = g.keyClickStep (3.0f);
    s.percDecayFactor = g.percussionDecayFactor (false);
    s.percDrawbar = ToneGenerator::percussionSecondDrawbar;
    s.balance = 0.4f;
    s.leakage = 0.2f;
    s.percussionOn = true;

    switch (which)
    {
        case 1:
            for (int k = 0; k < quarbell::numDrawbars; ++k)
            {
                s.upperGain[k] = ToneGenerator::drawbarGain (k % 2 == 0 ? 8.0f : 1.5f);
                s.lowerGain[k] = ToneGenerator::drawbarGain (k < 4 ? 8.0f : 2.0f);
            }
            break;
        case 2:
            s.balance = 0.0f;
            s.leakage = 1.0f;
            break;
        case 3:
            s.percussionOn = false;
            s.balance = 1.0f;
            break;
        case 4:
            s.percDrawbar = ToneGenerator::percussionThirdDrawbar;
            s.percDecayFactor = g.percussionDecayFactor (true);
            s.keyClickStep = g.keyClickStep (0.5f);
            break;
        case 5:
            s.pedalGain[0] = 0.0f;
            s.pedalGain[1] = ToneGenerator::drawbarGain (0.0f);
            s.releaseStep = 2.0f * g.releaseStep ();
            break;
        case 6:
            s.masterTune = 443.5f;
            break;
        case 7:
            s.masterTune = 436.0f;
            s.upperGain[0] = 0.0f;
            break;
        default:
            break;
    }

    return s;
}

struct Change
{
    int position;
    int variant;
};

struct Pattern
{
    const char* name;
    std::vector<Change> changes;
};

void PrintTo (const Pattern& pattern, std::ostream* os)
{
    *os << pattern.name;
}

// Every few samples a new variant, the tune among them.
Pattern everyFewSamples (int spacing, int variants)
{
    Pattern p { spacing == 1 ? "everySample" : "everySevenSamples", {} };

    for (int at = 0, i = 0; at < blockSize; at += spacing, ++i)
        p.changes.push_back ({ at, i % variants });

    return p;
}

const std::vector<Pattern>& patterns ()
{
    static const std::vector<Pattern> all {
        { "none", {} },
        { "atTheFirstSample", { { 0, 1 } } },
        { "atTheLastSample", { { blockSize - 1, 2 } } },
        { "pastTheEndNotHeard", { { blockSize, 1 }, { blockSize + 40, 3 } } },
        { "atChunkBoundaries", { { 64, 1 }, { 128, 2 }, { 192, 3 } } },
        { "besideChunkBoundaries", { { 63, 4 }, { 65, 1 }, { 127, 5 }, { 129, 3 } } },
        { "severalInOneChunk", { { 3, 1 }, { 4, 2 }, { 5, 4 }, { 33, 3 }, { 63, 5 } } },
        { "atTheSameSampleTheLastWins", { { 10, 1 }, { 10, 2 }, { 70, 4 }, { 70, 0 }, { 70, 3 } } },
        { "tuneWithinChunks", { { 20, 6 }, { 40, 6 }, { 41, 1 }, { 90, 0 }, { 91, 2 }, { 150, 7 }, { 151, 6 } } },
        { "tuneAtChunkBoundaries", { { 64, 6 }, { 128, 0 } } },
        { "tuneAndMoreAtOneSample", { { 30, 1 }, { 30, 6 }, { 31, 2 }, { 100, 3 }, { 100, 0 } } },
        everyFewSamples (7, 6),
        everyFewSamples (1, 8),
    };
    return all;
}

// Both generators get the same keys between blocks: a chord clicking in on
// both manuals with pedals, releases that end within blocks (the percussion
// hands on to its tails), and a new chord.
void playBetweenBlocks (ToneGenerator& g, int block)
{
    if (block == 0 || block == 8)
    {
        const int root = block == 0 ? 48 : 55;

        for (int n = 0; n < 6; ++n)
            g.noteOn (root + 2 * n, 1, root + 2 * n, 3.0f, block == 0);

        for (int n = 0; n < 3; ++n)
            g.noteOn (root - 12 + 3 * n, 2, root - 12 + 3 * n, 0.0f, true);

        g.pedalNoteOn (root - 24, root - 24, 2.0f);
    }

    if (block == 3 || block == 11)
    {
        const int root = block == 3 ? 48 : 55;

        for (int n = 0; n < 6; n += 2)
            g.noteOff (root + 2 * n);

        g.pedalNoteOff (root - 24);
    }

    if (block == 5)
        g.releaseAllKeys ();
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size () == b.size () && std::memcmp (a.data (), b.data (), a.size () * sizeof (float)) == 0;
}

class GeneratorSettingsChanges : public ::testing::TestWithParam<Pattern>
{
};
} // namespace

TEST_P (GeneratorSettingsChanges, GiveTheBitsOfSplitCalls)
{
    const auto& pattern = GetParam ();
    auto whole = std::make_unique<ToneGenerator> (), split = std::make_unique<ToneGenerator> ();
    whole->prepare (48000, blockSize);
    split->prepare (48000, blockSize);

    std::vector<float> out[2][3];

    for (auto& buses : out)
        for (auto& bus : buses)
            bus.assign (blockSize, 0.0f);

    for (int block = 0; block < numBlocks; ++block)
    {
        SCOPED_TRACE ("block " + std::to_string (block));
        playBetweenBlocks (*whole, block);
        playBetweenBlocks (*split, block);

        // Each block starts from another variant, so that a pattern's changes
        // move away from and back to several starting points.
        const GeneratorBlockSettings first = variant (block % 6, *whole);
        std::vector<GeneratorSettingsChange> changes;

        for (const auto& c : pattern.changes)
            changes.push_back ({ c.position, variant (c.variant, *whole) });

        const auto frames = [&out] (int which, int from, int n)
        {
            return std::array<quarbell::Frame, 3> { quarbell::test::frameOf (out[which][0].data () + from, n),
                quarbell::test::frameOf (out[which][1].data () + from, n),
                quarbell::test::frameOf (out[which][2].data () + from, n) };
        };

        const auto all = frames (0, 0, blockSize);
        whole->process (all[0], all[1], all[2], first, changes.data (), (int) changes.size ());

        const GeneratorBlockSettings* current = &first;
        int from = 0;

        for (const auto& c : changes)
        {
            const int to = std::min (c.position, blockSize);

            if (to > from)
            {
                const auto part = frames (1, from, to - from);
                split->process (part[0], part[1], part[2], *current);
                from = to;
            }

            current = &c.settings;
        }

        const auto rest = frames (1, from, blockSize - from);
        split->process (rest[0], rest[1], rest[2], *current);

        for (int bus = 0; bus < 3; ++bus)
            ASSERT_TRUE (sameBits (out[0][bus], out[1][bus])) << "bus " << bus;

        for (int k = 0; k < ToneGenerator::numKeySlots + ToneGenerator::numPedalSlots; ++k)
        {
            const bool pedal = k >= ToneGenerator::numKeySlots;
            const auto& a = pedal ? whole->pedalSlot (k - ToneGenerator::numKeySlots) : whole->slot (k);
            const auto& b = pedal ? split->pedalSlot (k - ToneGenerator::numKeySlots) : split->slot (k);
            ASSERT_EQ (a.active, b.active) << "slot " << k;
            ASSERT_EQ (a.released, b.released) << "slot " << k;
            ASSERT_EQ (a.envelope, b.envelope) << "slot " << k;
            ASSERT_EQ (a.age, b.age) << "slot " << k;
        }

        for (int w = 0; w < quarbell::numTonewheels; ++w)
        {
            ASSERT_EQ (whole->wheelPosition (w), split->wheelPosition (w)) << "wheel " << w;
            ASSERT_EQ (whole->wheelFraction (w), split->wheelFraction (w)) << "wheel " << w;
        }

        ASSERT_EQ (whole->percussionEnvelope (), split->percussionEnvelope ());
        ASSERT_EQ (whole->percussionFade (), split->percussionFade ());
        ASSERT_EQ (whole->isUpperManualIdle (), split->isUpperManualIdle ());
    }
}

INSTANTIATE_TEST_SUITE_P (Patterns, GeneratorSettingsChanges, ::testing::ValuesIn (patterns ()),
    [] (const auto& param) { return std::string (param.param.name); });

namespace
{
using Message = OrganHarness::SongMessage;

std::vector<uint8_t> cc (int number, int value, int channel = 1)
{
    return { (uint8_t) (0xb0 | (channel - 1)), (uint8_t) number, (uint8_t) value };
}

std::vector<uint8_t> key (bool on, int note, int channel)
{
    return { (uint8_t) ((on ? 0x90 : 0x80) | (channel - 1)), (uint8_t) note, (uint8_t) (on ? 100 : 0) };
}

// Controllers the sweep moves: the drawbars of both manuals, swell and
// volume, and learned ones for every other setting the generator reads.
constexpr int sweptControllers[] { 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 11, 7, 75,
    76, 77, 78, 79, 80, 81 };

void learnSweptControllers (OrganHarness& organ)
{
    auto& map = organ.core.controllers ();
    map.assign (75, quarbell::ParameterId::masterTune);
    map.assign (76, quarbell::ParameterId::percussion);
    map.assign (77, quarbell::ParameterId::upperLowerBalance);
    map.assign (78, quarbell::ParameterId::leakageLevel);
    map.assign (79, quarbell::ParameterId::percFreq);
    map.assign (80, quarbell::ParameterId::keyClickLevel);
    map.assign (81, quarbell::ParameterId::pedaldrawbar0);
}

// Chords on both manuals and the pedals, struck and released within a sweep
// of 300 controller messages 13 samples apart, then, without keys, swell and
// volume and then drawbars alone.
std::vector<Message> sweepSong (bool withSweep)
{
    std::vector<Message> song;

    for (int n = 0; n < 5; ++n)
    {
        song.push_back ({ 100 + n, key (true, 60 + 3 * n, 1) });
        song.push_back ({ 2222 + 7 * n, key (false, 60 + 3 * n, 1) });
        song.push_back ({ 3001, key (true, 67 + 2 * n, 1) });
    }

    for (int n = 0; n < 3; ++n)
    {
        song.push_back ({ 1500 + n, key (true, 48 + 4 * n, 2) });
        song.push_back ({ 4444, key (false, 48 + 4 * n, 2) });
    }

    song.push_back ({ 1700, key (true, 36, 3) });
    song.push_back ({ 3333, key (false, 36, 3) });

    // Before the sweep the volume glides alone, then the swell too: a block
    // holding both glides them together where blocks of one sample do not.
    song.push_back ({ 200, cc (7, 90) });
    song.push_back ({ 900, cc (11, 100) });

    if (withSweep)
    {
        for (int i = 0; i < 300; ++i)
        {
            const int number = sweptControllers[i % std::size (sweptControllers)];
            song.push_back ({ 1000 + 13 * i, cc (number, (37 * i + 11 * (i / 27)) % 128) });
        }

        // Then swell and volume alone, more changes than a piece holds, and
        // drawbars alone, more than the generator's list holds.
        for (int i = 0; i < 160; ++i)
            song.push_back ({ 4500 + 5 * i, cc (i % 2 == 0 ? 11 : 7, (53 * i) % 128) });

        for (int i = 0; i < 300; ++i)
            song.push_back ({ 5300 + 2 * i, cc (12 + i % 18, (29 * i) % 128) });
    }

    std::stable_sort (song.begin (), song.end (), [] (const Message& a, const Message& b) { return a.at < b.at; });
    return song;
}

OrganHarness::Block playSweep (const std::vector<int>& blockSizes, bool withSweep = true)
{
    OrganHarness organ (48000.0, OrganHarness::Tap::output);
    learnSweptControllers (organ);
    organ.set ("percussion", 1.0f);
    organ.set ("pedaldrawbar1", 2.0f);
    organ.set ("vcUpOnOff", 1.0f);
    return organ.playMessages (sweepSong (withSweep), blockSizes, 6000);
}
} // namespace

// Through the organ: the generator's changes gathered between key events,
// pieces ending early when full, the swell and volume gliding together.
// Any block size renders the same bits as blocks of one sample.
TEST (GeneratorSettingsChanges, ControllerSweepWithKeysRendersTheSameBitsAtAnyBlockSize)
{
    const auto reference = playSweep ({ 1 });
    EXPECT_NE (reference.left, playSweep ({ 512 }, false).left) << "the sweep is heard";

    for (const auto& sizes : std::vector<std::vector<int>> { { 64 }, { 512 }, { 4096 }, { 1000, 37, 4096, 1, 333 } })
    {
        const auto b = playSweep (sizes);
        EXPECT_TRUE (sameBits (b.left, reference.left)) << "first block size " << sizes[0];
        EXPECT_TRUE (sameBits (b.right, reference.right)) << "first block size " << sizes[0];
    }
}
