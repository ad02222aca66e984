#include "OrganHarness.h"

#include <MeasureFrequency.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using quarbell::ToneGenerator;

constexpr int pedalChannel = 3;
constexpr double rate = 48000.0;

int activePedalSlots (const OrganHarness& organ)
{
    int count = 0;

    for (int i = 0; i < ToneGenerator::numPedalSlots; ++i)
        count += organ.core.generator ().pedalSlot (i).active ? 1 : 0;

    return count;
}

int pedalSlotOf (const OrganHarness& organ, int note)
{
    for (int i = 0; i < ToneGenerator::numPedalSlots; ++i)
        if (organ.core.generator ().pedalSlot (i).active && organ.core.generator ().pedalSlot (i).note == note)
            return i;

    return -1;
}

// The fundamental of a pedal tone: four one-pole low-passes at the expected
// pitch take the upper partials of the mix well below it, so that the zero
// crossings are those of the fundamental. They do not move its frequency.
double fundamentalOf (std::vector<float> x, double expectedHz)
{
    const double a = std::exp (-2.0 * M_PI * expectedHz / rate);

    for (int pass = 0; pass < 4; ++pass)
    {
        double y = 0.0;

        for (auto& sample : x)
        {
            y = (1.0 - a) * sample + a * y;
            sample = (float) y;
        }
    }

    // The first half second lets the filters settle.
    return quarbell::test::measureFrequency (x.data (), (int) rate / 2, (int) x.size (), rate);
}

double rms (const std::vector<float>& x)
{
    double sum = 0.0;

    for (float v : x)
        sum += (double) v * v;

    return std::sqrt (sum / (double) x.size ());
}
} // namespace

// The 16' sounds an octave below the key, the 8' at the key's pitch: a
// pedalboard's lowest key (MIDI 36) sounds the lowest wheel, C at 32.7 Hz.
TEST (Pedals, ChannelThreeNotesSoundAtTheirPitchOnEachDrawbar)
{
    struct Case
    {
        int note;
        const char* drawbar;
        double hz;
    };

    const Case cases[] {
        { 36, "pedaldrawbar0", 32.703 },
        { 36, "pedaldrawbar1", 65.406 },
        { 43, "pedaldrawbar0", 48.999 },
        { 48, "pedaldrawbar0", 65.406 },
        { 55, "pedaldrawbar1", 195.998 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.drawbar) + " note " + std::to_string (c.note));
        OrganHarness organ (rate);
        organ.set (c.drawbar, 0.0f);
        organ.noteOn (c.note, pedalChannel);
        const auto block = organ.render (3 * (int) rate);

        // The pedals join the lower manual's bus; the upper stays silent.
        EXPECT_EQ (rms (block.left), 0.0);
        EXPECT_GT (rms (block.right), 0.01);
        EXPECT_NEAR (fundamentalOf (block.right, c.hz), c.hz, c.hz * 0.002);
    }
}

// Both drawbars in: pedal keys leave the whole chain's output bit for bit as
// it is without them.
TEST (Pedals, PushedInDrawbarsLeaveTheOutputUntouched)
{
    const auto play = [] (bool withPedals)
    {
        OrganHarness organ (rate, OrganHarness::Tap::output);
        organ.set ("vcDownOnOff", 1.0f);
        organ.noteOn (60, 1);
        organ.noteOn (48, 2);

        if (withPedals)
            organ.noteOn (36, pedalChannel);

        auto first = organ.render (5000);

        if (withPedals)
            organ.noteOff (36, pedalChannel);

        const auto second = organ.render (5000);
        first.left.insert (first.left.end (), second.left.begin (), second.left.end ());
        first.right.insert (first.right.end (), second.right.begin (), second.right.end ());
        return first;
    };

    const auto without = play (false);
    const auto with = play (true);
    EXPECT_EQ (std::memcmp (with.left.data (), without.left.data (), without.left.size () * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (with.right.data (), without.right.data (), without.right.size () * sizeof (float)), 0);
}

// The pedals get no vibrato: they join the lower bus after its scanner.
TEST (Pedals, JoinTheLowerBusAfterItsScanner)
{
    const auto pedalAtScanner = [] (bool lowerVibrato)
    {
        OrganHarness organ (rate, OrganHarness::Tap::scanner);
        organ.set ("pedaldrawbar0", 0.0f);
        organ.set ("vcDownOnOff", lowerVibrato ? 1.0f : 0.0f);
        organ.set ("vcMode", 5.0f);
        organ.noteOn (36, pedalChannel);
        return organ.render (4800).right;
    };

    const auto dry = pedalAtScanner (false);
    EXPECT_GT (rms (dry), 0.01);
    EXPECT_EQ (pedalAtScanner (true), dry);
}

// As the lower manual does: full balance towards the upper manual silences them.
TEST (Pedals, FollowTheManualBalanceAsTheLowerManual)
{
    const auto levels = [] (float balance)
    {
        OrganHarness organ (rate);
        organ.set ("upperLowerBalance", balance);
        organ.set ("pedaldrawbar1", 0.0f);
        organ.soloDrawbars ({ 2 }, true);
        organ.noteOn (36, pedalChannel);
        const double pedal = rms (organ.render (4800).right);
        organ.noteOn (48, 2);
        const double both = rms (organ.render (4800).right);
        return std::pair { pedal, both };
    };

    EXPECT_EQ (levels (1.0f).first, 0.0);
    EXPECT_EQ (levels (1.0f).second, 0.0);

    // At 0.25 and 0.75 the lower manual's gain is 1.5 and 0.5: the pedal's the same.
    const auto low = levels (0.25f);
    const auto high = levels (0.75f);
    EXPECT_NEAR (low.first / high.first, 3.0, 1e-3);
    EXPECT_NEAR (low.second / high.second, 3.0, 1e-3);
}

// Neither set of slots takes the other's place: a full manual still lets
// pedal keys in, full pedals still let manual keys in.
TEST (Pedals, PedalAndManualSlotsAreSeparate)
{
    {
        OrganHarness organ;

        for (int i = 0; i < ToneGenerator::numKeySlots + 1; ++i)
            organ.noteOn (30 + i, 1 + i % 2);

        organ.noteOn (36, pedalChannel);
        organ.noteOn (38, pedalChannel);
        organ.render (8);
        EXPECT_EQ (organ.activeSlots (), ToneGenerator::numKeySlots);
        EXPECT_EQ (activePedalSlots (organ), 2);
        EXPECT_EQ (organ.core.generator ().pedalSlot (pedalSlotOf (organ, 38)).manual, ToneGenerator::pedalDivision);
    }
    {
        OrganHarness organ;

        for (int i = 0; i < ToneGenerator::numPedalSlots + 1; ++i)
            organ.noteOn (30 + i, pedalChannel);

        organ.noteOn (60, 1);
        organ.noteOn (48, 2);
        organ.render (8);
        EXPECT_EQ (activePedalSlots (organ), ToneGenerator::numPedalSlots);
        EXPECT_EQ (pedalSlotOf (organ, 30 + ToneGenerator::numPedalSlots), -1) << "the 33rd pedal key is dropped";
        EXPECT_EQ (organ.activeSlots (), 2);
        EXPECT_EQ (organ.core.generator ().slot (organ.slotOf (48)).manual, 2);
    }
}

// Channel 3 plays the pedals whatever the split switch, and its note-offs
// release pedal keys only; the manuals' note-offs leave the pedals held.
TEST (Pedals, NoteOffsKeepToTheirDivision)
{
    for (const float split : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (split);
        OrganHarness organ;
        organ.set ("splitkeyboard", split);
        organ.noteOn (40, 1);
        organ.noteOn (40, pedalChannel);
        organ.render (8);
        ASSERT_EQ (activePedalSlots (organ), 1);
        ASSERT_EQ (organ.activeSlots (), 1);

        organ.noteOff (40, 1);
        organ.render (1);
        EXPECT_TRUE (organ.core.generator ().slot (organ.slotOf (40)).released);
        EXPECT_FALSE (organ.core.generator ().pedalSlot (pedalSlotOf (organ, 40)).released);

        organ.noteOn (41, 2);
        organ.noteOn (40, pedalChannel, 0); // velocity 0 = note-off
        organ.render (1);
        EXPECT_TRUE (organ.core.generator ().pedalSlot (pedalSlotOf (organ, 40)).released);
        EXPECT_FALSE (organ.core.generator ().slot (organ.slotOf (41)).released);
    }
}

// A host's panic lets the pedals go too; all-sound-off frees them at once.
TEST (Pedals, AllNotesOffAndAllSoundOffReachThePedals)
{
    OrganHarness organ;
    organ.set ("pedaldrawbar0", 0.0f);
    organ.noteOn (36, pedalChannel);
    organ.render (64);
    organ.controller (123, 0);
    organ.render (1);
    EXPECT_TRUE (organ.core.generator ().pedalSlot (0).released);

    organ.noteOn (38, pedalChannel);
    organ.render (64);
    organ.controller (120, 0);
    const auto block = organ.render (64);
    EXPECT_EQ (activePedalSlots (organ), 0);
    EXPECT_EQ (rms (block.right), 0.0);
}
