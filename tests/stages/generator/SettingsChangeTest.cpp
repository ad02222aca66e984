// Settings changes handed to the generator within one call must give exactly
// the bits and the state of rendering the stretches between them in calls of
// their own: keys clicking in and releasing, percussion and its tails,
// pedals, and changes of every setting, tune included.

#include "StageFrames.h"
#include <stages/generator/ToneGenerator.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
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
