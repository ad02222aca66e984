#include "OrganHarness.h"
#include "Spectrum.h"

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

// The pedal bus of one pedal key with one pedal drawbar out, as it joins
// the lower manual's (silent) bus.
std::vector<float> pedalTone (int note, int drawbar, int samples)
{
    OrganHarness organ (rate);
    organ.set (drawbar == 0 ? "pedaldrawbar0" : "pedaldrawbar1", 0.0f);
    organ.noteOn (note, pedalChannel);
    return organ.render (samples).right;
}

// The lowest note whose drawbar sounds at its own pitch: the 16' sounds
// wheel 0 from note 36 up, the 8' from note 24 up.
int lowestUnfoldedNote (int drawbar)
{
    return drawbar == 0 ? 36 : 24;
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

// A pedal drawbar below the lowest wheel folds up by whole octaves with its
// whole mixture: it sounds, bit for bit, as on the note as many octaves up.
// Each drawbar folds on its own; notes 24 ... 35 fold the 16' only.
TEST (Pedals, NotesBelowTheWheelsFoldUpByOctavesWithTheirMixture)
{
    for (int drawbar : { 0, 1 })
    {
        for (int note = 0; note < lowestUnfoldedNote (drawbar); ++note)
        {
            SCOPED_TRACE (testing::Message () << "drawbar " << drawbar << ", note " << note);
            const int octavesUp = (lowestUnfoldedNote (drawbar) - note + 11) / 12;
            EXPECT_EQ (pedalTone (note, drawbar, 2400), pedalTone (note + 12 * octavesUp, drawbar, 2400));
        }
    }
}

// Notes 24 ... 35 with either drawbar: every partial is a harmonic of the
// pitch the note sounds (wheel note - 24), up to the wheels' own tempering.
// Between the harmonics lie only the faint sidebands of the loops' joins (a
// loop of two cycles puts some at half-harmonics, near -57 dB); a partial
// off the harmonics, such as a twelfth left behind by a folded 16', stands
// at -14 dB.
TEST (Pedals, LowNotesCarryOnlyHarmonicsOfTheirPitch)
{
    constexpr size_t size = 65536; // 1.4 s, 0.73 Hz a bin
    constexpr double binHz = rate / size;
    double worst = -1000.0;

    for (int drawbar : { 0, 1 })
    {
        for (int note = 24; note < 36; ++note)
        {
            SCOPED_TRACE (testing::Message () << "drawbar " << drawbar << ", note " << note);
            const auto power = quarbell::test::powerSpectrum (
                pedalTone (note, drawbar, (int) (size + rate / 5)), (size_t) rate / 5, size);
            const double f0 = quarbell::wheelFrequency (note - 24);

            const auto nearHarmonic = [f0] (double hz)
            {
                const double k = std::max (1.0, std::round (hz / f0));
                return std::abs (hz - k * f0) <= std::max (6.0 * binHz, 0.005 * k * f0);
            };

            double fundamental = 0.0, between = 0.0;

            for (size_t bin = 1; bin < power.size (); ++bin)
            {
                const double hz = bin * binHz;

                if (std::abs (hz - f0) <= 6.0 * binHz)
                    fundamental = std::max (fundamental, power[bin]);
                else if (!nearHarmonic (hz))
                    between = std::max (between, power[bin]);
            }

            const double level = 10.0 * std::log10 (between / fundamental);
            EXPECT_LT (level, -50.0);
            worst = std::max (worst, level);
        }
    }

    std::printf ("largest component between the harmonics: %.1f dB\n", worst);
}

// Pedal notes in their range sound their own wheels: the 16' term of each
// drawbar place at the note's 16' wheel (note - 36) plus its offset.
TEST (Pedals, NotesInTheRangeSoundTheirOwnWheels)
{
    for (int note = 36; note <= 67; ++note)
    {
        OrganHarness organ;
        organ.noteOn (note, pedalChannel);
        organ.render (1);
        const auto& slot = organ.core.generator ().pedalSlot (pedalSlotOf (organ, note));

        for (int t = 0; t < quarbell::numPedalTerms; ++t)
            EXPECT_EQ (slot.wheel[t], note - 36 + quarbell::pedalTerms[t].wheelOffset)
                << "note " << note << " term " << t;
    }
}
