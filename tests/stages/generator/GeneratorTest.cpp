/*
 * Drives ToneGenerator through OrganHarness, which sets named parameters, presses and releases
 * notes, and renders stereo blocks. The tests check the output and per-key state: silence that
 * overwrites the buffers when no key is down, a sample-exact single-key formula, the drawbar gain
 * law, the balance between manuals, contact delay, the key-click ramp and its hold, release timing
 * with slot freeing, and which wheels leakage reaches.
 */
#include "OrganHarness.h"

#include <cmath>
#include <gtest/gtest.h>

using quarbell::ToneGenerator;

namespace
{
// Checks the half-open range [from, min(to, size)); the defaults cover the whole vector, and an
// empty range counts as all zero.
bool allZero (const std::vector<float>& samples, size_t from = 0, size_t to = SIZE_MAX)
{
    for (size_t i = from; i < std::min (to, samples.size ()); ++i)
        if (samples[i] != 0.0f)
            return false;
    return true;
}
} // namespace

TEST (Generator, SilentWithoutKeysAndOverwritesTheBuffers)
{
    OrganHarness organ;
    // The buffers start at 0.5, so all-zero output shows that process wrote every sample rather
    // than leaving them untouched.
    std::vector<float> left (256, 0.5f), right (256, 0.5f);
    organ.core.process (left.data (), right.data (), 256, organ.settings, nullptr, 0);
    EXPECT_TRUE (allZero (left));
    EXPECT_TRUE (allZero (right));
}

// One key, the 8' drawbar alone: channel 0 carries 0.08 x (wheel + leakage share).
TEST (Generator, SingleKeyOutputFollowsTheFormulaExactly)
{
    OrganHarness organ;
    organ.soloDrawbars ({ 2 });
    organ.noteOn (69); // wheel 45, leakage partner 88
    const auto block = organ.render (2400);

    const auto& t = organ.core.generator ().tables ();
    const int wheel = 45, partner = 88;
    // The partner's starting phase falls back to 0 when 5 × partner would run past its table; the
    // wheel's own phase is used unwrapped.
    const int startPhase = 5 * wheel, partnerPhase = 5 * partner < t.length[partner] ? 5 * partner : 0;
    const float leakage = 0.2f;

    for (int i = 0; i < 2400; ++i)
    {
        float expected = 0.0f;

        if (i >= 7) // the 8' contact closes after 7 samples at 48000 Hz
        {
            const float s = t.samples[t.start[wheel] + (startPhase + i) % t.length[wheel]];
            const float p = t.samples[t.start[partner] + (partnerPhase + i) % t.length[partner]];
            // Each rounding step matters because ASSERT_EQ compares floats exactly. The wheel
            // sample plus 0.01 × leakage × partner is computed in double and rounded to float,
            // then scaled by 0.08 and rounded again.
            expected = (float) (s + 0.01 * leakage * p);
            expected = (float) (expected * 0.08);
        }

        ASSERT_EQ (block.left[(size_t) i], expected) << "sample " << i;
    }

    EXPECT_TRUE (allZero (block.right));
}

TEST (Generator, DrawbarLaw)
{
    // The law is -3 dB per drawbar step from 0 dB at 0. So 1 gives 10^(-3/20) ≈ 0.708, 7 gives
    // 10^(-21/20) ≈ 0.089 and 7.5 gives 10^(-1.125), while 8 is exactly 0 rather than -24 dB.
    EXPECT_EQ (ToneGenerator::drawbarGain (8.0f), 0.0f);
    EXPECT_EQ (ToneGenerator::drawbarGain (0.0f), 1.0f);
    EXPECT_NEAR (ToneGenerator::drawbarGain (1.0f), 0.708, 5e-4);
    EXPECT_NEAR (ToneGenerator::drawbarGain (7.0f), 0.089, 5e-4);
    EXPECT_FLOAT_EQ (ToneGenerator::drawbarGain (7.5f), (float) std::pow (10.0, -1.125));
}

TEST (Generator, BalanceMovesGainBetweenTheManuals)
{
    auto play = [] (float balance)
    {
        OrganHarness organ;
        organ.set ("upperLowerBalance", balance);
        organ.noteOn (60, 1);
        organ.noteOn (48, 2);
        return organ.render (1024);
    };

    // Balance 0 leaves only the right channel and 1 only the left. Each extreme is exactly twice
    // the centred output, so balance 0.5 halves both.
    const auto centre = play (0.5f), lowerOnly = play (0.0f), upperOnly = play (1.0f);
    EXPECT_TRUE (allZero (lowerOnly.left));
    EXPECT_TRUE (allZero (upperOnly.right));

    for (size_t i = 0; i < 1024; ++i)
    {
        ASSERT_EQ (lowerOnly.right[i], 2.0f * centre.right[i]);
        ASSERT_EQ (upperOnly.left[i], 2.0f * centre.left[i]);
    }
}

TEST (Generator, TheFiveAndAThirdContactClosesLast)
{
    OrganHarness organ;
    organ.soloDrawbars ({ 1 });
    organ.noteOn (60);
    const auto block = organ.render (200);
    // Drawbar 1 alone stays silent for samples 0 to 56 and sounds from sample 57 on.
    EXPECT_TRUE (allZero (block.left, 0, 57));
    EXPECT_NE (block.left[57], 0.0f);
}

TEST (Generator, KeyClickRampsFromTheClickLevelToOneIn2ms)
{
    for (float level : { 5.0f, 0.0f, 2.5f })
    {
        SCOPED_TRACE (level);
        OrganHarness organ;
        organ.set ("keyClickLevel", level);
        organ.noteOn (60);
        organ.render (1);

        // The ramp covers |level - 1| in 1.35 × 1.5 × 48 = 97.2 samples. For level 5 each step is
        // 4 / 97.2 ≈ 0.041, downwards because the level is above 1. After 97 samples it is still
        // short of 1, and the 98th lands on 1.
        const float step = std::abs (level - 1.0f) / (1.35f * 1.5f * 48.0f);
        const auto& key = organ.core.generator ().slot (0);
        EXPECT_NEAR (key.envelope, level + (level > 1 ? -step : step), 1e-5);

        organ.render (96); // 97 samples: 2.02 ms, not quite there
        EXPECT_NE (key.envelope, 1.0f);
        organ.render (1);
        EXPECT_EQ (key.envelope, 1.0f);
    }
}

TEST (Generator, AnUnfinishedRampHoldsWhileTheClickLevelIsOne)
{
    OrganHarness organ;
    organ.set ("keyClickLevel", 3.0f);
    organ.noteOn (60);
    organ.render (10);
    const float reached = organ.core.generator ().slot (0).envelope;
    // Once the click level is 1, the envelope reached after 10 samples must stay exactly where it
    // is for 200 more.
    organ.set ("keyClickLevel", 1.0f);
    organ.render (200);
    EXPECT_EQ (organ.core.generator ().slot (0).envelope, reached);
}

// The ramp reaches zero after 1 ms; float rounding may leave a last step of
// 1e-9 or so, which frees the slot one sample later.
TEST (Generator, ReleaseSilencesAndFreesTheSlotAfterOneMillisecond)
{
    // Samples per millisecond at each rate, with 44.1 at 44100 Hz taken up to 45.
    const std::pair<double, int> rates[] { { 48000.0, 48 }, { 44100.0, 45 }, { 96000.0, 96 } };

    for (auto [rate, samples] : rates)
    {
        SCOPED_TRACE (rate);
        OrganHarness organ (rate);
        organ.noteOn (60);
        organ.render (300);
        organ.noteOff (60);
        // One sample short of the ramp's end, the slot is still active at a level above 0.001.
        // After the last ramp sample the key is either freed or left under 1e-6, and the sample
        // after that frees it in either case.
        organ.render (samples - 1);
        ASSERT_EQ (organ.activeSlots (), 1);
        EXPECT_GT (organ.core.generator ().slot (0).envelope, 0.001f);

        organ.render (1);
        const auto& key = organ.core.generator ().slot (0);
        EXPECT_TRUE (!key.active || std::abs (key.envelope) < 1e-6f);

        organ.render (1);
        EXPECT_EQ (organ.activeSlots (), 0);
        EXPECT_TRUE (allZero (organ.render (64).left));
    }
}

TEST (Generator, LeakageReachesOnlyWheelsWithPartners)
{
    // Drawbar 0 is rendered alone, so one wheel and at most its partner sound.
    auto play = [] (int note, float leakage)
    {
        OrganHarness organ;
        organ.set ("leakageLevel", leakage);
        organ.soloDrawbars ({ 0 });
        organ.noteOn (note);
        return organ.render (512).left;
    };

    // Drawbar 0 of note n sounds wheel n - 36.
    for (int wheel : { 0, 4, 12, 16, 36, 40 })
        EXPECT_EQ (play (wheel + 36, 0.0f), play (wheel + 36, 1.0f)) << "wheel " << wheel;

    // These wheels have partners, so raising leakage from 0 to 1 must change the output.
    for (int wheel : { 5, 11, 24, 29, 41, 48, 53 })
        EXPECT_NE (play (wheel + 36, 0.0f), play (wheel + 36, 1.0f)) << "wheel " << wheel;
}

TEST (Generator, LeakagePairsAreSymmetric)
{
    int paired = 0;

    for (int w = 0; w < 91; ++w)
    {
        // leakageMap stores a partner as a 1-based wheel number, and a negative value for none.
        // The partner's entry, read at partner - 1, must point back to w + 1.
        const int partner = quarbell::leakageMap[w];

        if (partner < 0)
            continue;

        ++paired;
        EXPECT_EQ (quarbell::leakageMap[partner - 1], w + 1) << "wheel " << w;
    }

    // Of the 91 wheels, 15 have no partner.
    EXPECT_EQ (paired, 91 - 15);
}
