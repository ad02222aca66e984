#include "MeasureFrequency.h"
#include "OrganHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using Tap = OrganHarness::Tap;

namespace
{
void everyEffectOn (OrganHarness& organ)
{
    organ.set ("vcUpOnOff", 1.0f);
    organ.set ("vcDownOnOff", 1.0f);
    organ.set ("vcMode", 3.0f);
    organ.set ("reverbMix", 0.6f);
    organ.set ("leslieGain", 0.5f);
    organ.set ("FastLeslie", 1.0f);
}

std::vector<float> interleave (const OrganHarness::Block& block)
{
    std::vector<float> both (block.left);
    both.insert (both.end (), block.right.begin (), block.right.end ());
    return both;
}
} // namespace

TEST (Chain, SilenceStaysSilentThroughEveryStage)
{
    OrganHarness organ (48000.0, Tap::output);
    everyEffectOn (organ);

    for (int i = 0; i < 20; ++i)
    {
        const auto block = organ.render (512);
        ASSERT_EQ (*std::max_element (block.left.begin (), block.left.end ()), 0.0f);
        ASSERT_EQ (*std::min_element (block.right.begin (), block.right.end ()), 0.0f);
    }
}

// A host block longer than the stages hold is rendered in pieces, exactly as
// a host handing over those pieces would get it; MIDI lands in the first.
TEST (Chain, LongBlocksRenderAsTheirPieces)
{
    const int n = 3 * quarbell::Organ::maxPieceSize + 123;

    OrganHarness whole (96000.0, Tap::output), pieces (96000.0, Tap::output);

    for (auto* organ : { &whole, &pieces })
    {
        everyEffectOn (*organ);
        organ->noteOn (60);
        organ->noteOn (43, 2);
    }

    const auto expected = whole.render (n);
    std::vector<float> left, right;

    for (int done = 0; done < n; done += quarbell::Organ::maxPieceSize)
    {
        const auto part = pieces.render (std::min (quarbell::Organ::maxPieceSize, n - done));
        left.insert (left.end (), part.left.begin (), part.left.end ());
        right.insert (right.end (), part.right.begin (), part.right.end ());
    }

    EXPECT_EQ (expected.left, left);
    EXPECT_EQ (expected.right, right);
    EXPECT_GT (*std::max_element (left.begin (), left.end ()), 0.01f);
}

TEST (Chain, SpeakerMakesStereoAndItsBypassScalesTheMonoOrgan)
{
    auto play = [] (Tap tap, bool speakerOn)
    {
        OrganHarness organ (48000.0, tap);
        organ.set ("leslieOnOff", speakerOn ? 1.0f : 0.0f);
        organ.noteOn (60);
        organ.noteOn (48, 2);
        return organ.render (9600);
    };

    const auto spinning = play (Tap::output, true);
    EXPECT_NE (spinning.left, spinning.right);

    // Bypassed: 0.15 times the organ on the left, the same 5 samples later on the right.
    const auto organ = play (Tap::reverb, false).left;
    const auto bypassed = play (Tap::output, false);

    for (size_t i = 0; i < organ.size (); ++i)
    {
        ASSERT_FLOAT_EQ (bypassed.left[i], 0.15f * organ[i]) << i;
        ASSERT_FLOAT_EQ (bypassed.right[i], i < 5 ? 0.0f : 0.15f * organ[i - 5]) << i;
    }
}

TEST (Chain, EachTapStopsAfterItsStage)
{
    auto play = [] (Tap tap)
    {
        OrganHarness organ (48000.0, tap);
        everyEffectOn (organ);
        organ.noteOn (60);
        organ.noteOn (48, 2);
        return interleave (organ.render (4096));
    };

    const auto generator = play (Tap::generator), scanner = play (Tap::scanner), drive = play (Tap::drive),
               reverb = play (Tap::reverb), output = play (Tap::output);

    EXPECT_NE (generator, scanner);
    EXPECT_NE (scanner, drive);
    EXPECT_NE (drive, reverb);
    EXPECT_NE (reverb, output);
}

// The tail reported for a setting covers what really rings on: after it the
// output has fallen 60 dB below its level while the chord was held, and a
// larger or more reverberant room reports a longer tail.
TEST (Chain, ReportedTailCoversTheRealDecay)
{
    const struct
    {
        float roomSize, attenuation, mix;
    } cases[] { { 25.0f, 0.7f, 0.21f }, { 100.0f, 0.95f, 1.0f }, { 10.0f, 0.2f, 0.5f }, { 50.0f, 0.9f, 0.0f } };

    double previous = 0.0;

    for (const auto& c : cases)
    {
        OrganHarness organ (48000.0, OrganHarness::Tap::output);
        organ.set ("roomSize", c.roomSize);
        organ.set ("reverbAttenuation", c.attenuation);
        organ.set ("reverbMix", c.mix);
        organ.set ("leslieOnOff", 0.0f);
        const double tail = organ.core.tailSeconds (organ.parameters.organSettings ());
        SCOPED_TRACE (tail);

        for (int note : { 48, 52, 55 })
            organ.noteOn (note);

        float held = 0.0f;

        for (const float v : organ.render (24000).left)
            held = std::max (held, std::abs (v));

        for (int note : { 48, 52, 55 })
            organ.noteOff (note);

        const int tailSamples = (int) std::ceil (tail * 48000.0);
        organ.render (tailSamples);
        float after = 0.0f;

        for (const float v : organ.render (4800).left)
            after = std::max (after, std::abs (v));

        EXPECT_LT (after, held * 0.001f);

        if (c.mix == 0.0f)
            EXPECT_LT (tail, 0.3); // an unheard reverb adds nothing
        else if (c.roomSize == 100.0f)
            EXPECT_GT (tail, previous); // the largest, most reverberant room rings longest

        previous = tail;
    }
}

// The host's buffer size changes nothing a listener hears: the same song
// through every stage, reverb and speaker included, at 64, 512 and 2048
// samples per block (and a pattern of changing sizes) renders the same bits.
TEST (Chain, SameSongAtAnyBlockSizeRendersTheSameBits)
{
    const std::vector<OrganHarness::SongNote> song { { 0, 60, 1, true }, { 100, 64, 1, true }, { 777, 48, 2, true },
        { 5000, 36, 3, true }, { 9000, 60, 1, false }, { 12001, 67, 1, true }, { 20000, 64, 1, false },
        { 30000, 48, 2, false }, { 30000, 36, 3, false }, { 33000, 67, 1, false } };

    const auto play = [&] (const std::vector<int>& sizes)
    {
        OrganHarness organ (48000.0, Tap::output);
        everyEffectOn (organ);
        organ.set ("percussion", 1.0f);
        organ.set ("pedaldrawbar0", 2.0f);
        const auto b = organ.playSong (song, sizes, 96000);
        return std::make_pair (b.left, b.right);
    };

    const auto reference = play ({ 512 });
    EXPECT_EQ (play ({ 64 }), reference);
    EXPECT_EQ (play ({ 2048 }), reference);
    EXPECT_EQ (play ({ 1000, 37, 4096, 1, 333 }), reference);
}

// Whatever a host or a file hands over, the organ plays on: a NaN counts as
// the parameter's default and a value beyond a range as its nearest end.
TEST (Chain, NaNAndOutOfRangeSettingsLeaveTheOutputFinite)
{
    OrganHarness organ (48000.0, Tap::output);
    everyEffectOn (organ);
    organ.noteOn (60);
    organ.noteOn (48, 2);
    organ.render (512);

    quarbell::OrganSettings wild = organ.parameters.organSettings ();

    for (std::size_t i = 0; i < wild.values.size (); ++i)
        wild.values[i] = i % 3 == 0 ? std::nanf ("") : (i % 3 == 1 ? 1.0e30f : -1.0e30f);

    std::vector<float> left (4096), right (4096);
    organ.core.process (left.data (), right.data (), 4096, wild, nullptr, 0);

    for (int i = 0; i < 4096; ++i)
        ASSERT_TRUE (std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i])) << i;

    EXPECT_EQ (wild[quarbell::ParameterId::drawbar0], 0.0f); // NaN: its default
    EXPECT_EQ (wild[quarbell::ParameterId::drawbar1], 8.0f); // huge: the top of its range
}

// The masterTune parameter moves every wheel as the motor's speed would:
// A4 (note 69 on the 8' alone) sounds 442 Hz at 442, at any rate.
TEST (Chain, MasterTuneSetsTheA)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        OrganHarness organ (rate);
        organ.soloDrawbars ({ 2 });
        organ.set ("leakageLevel", 0.0f);
        organ.set ("masterTune", 442.0f);
        organ.noteOn (69);
        organ.render ((int) rate / 10);
        const auto block = organ.render ((int) rate);
        EXPECT_NEAR (quarbell::test::measureFrequency (block.left.data (), 0, (int) rate, rate), 442.0, 0.05) << rate;
    }
}
