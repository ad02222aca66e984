// The percussion ends without a click: once its decay has finished, and when
// the key's release ends first, it fades out over 5 ms instead of stopping
// within a sample.

#include "OrganHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct PercussionEnd
{
    std::vector<float> sound; // the percussion alone, on the upper bus
    float peak = 0.0f;
    size_t finished = 0; // first sample whose envelope is at 0.1 or less
    size_t last = 0; // last sample that sounds
};

// Strikes note 36 (its 4' wheel turns at 131 Hz, so the wave's own slope
// stays small) with every drawbar silent; releases it at releaseAt if given.
PercussionEnd play (bool fast, bool soft, size_t releaseAt = 0)
{
    OrganHarness organ;
    organ.soloDrawbars ({});
    organ.set ("percussion", 1.0f);
    organ.set ("percSpeed", fast ? 1.0f : 0.0f);
    organ.set ("percVol", soft ? 1.0f : 0.0f);
    organ.noteOn (36);

    PercussionEnd end;

    for (size_t done = 0; done < 48000; done += 64)
    {
        if (releaseAt != 0 && done == releaseAt)
            organ.noteOff (36);

        for (float y : organ.render (64).left)
        {
            end.sound.push_back (y);

            if (end.finished == 0 && organ.core.generator ().percussionEnvelope () <= 0.1f)
                end.finished = end.sound.size () - 1;
        }
    }

    for (size_t i = 0; i < end.sound.size (); ++i)
    {
        end.peak = std::max (end.peak, std::abs (end.sound[i]));

        if (end.sound[i] != 0.0f)
            end.last = i;
    }

    return end;
}

// A step in the signal shows as a jump in its slope, the second difference;
// a 131 Hz wave's own is 71 dB below its amplitude. The largest over the
// last 20 ms up to silence, against the percussion's peak.
double largestJumpDb (const PercussionEnd& end)
{
    double jump = 0.0;

    for (size_t i = end.last - 960; i <= end.last + 2; ++i)
        jump = std::max (jump, std::abs ((double) end.sound[i] - 2.0 * end.sound[i - 1] + end.sound[i - 2]));

    return 20.0 * std::log10 (jump / end.peak);
}
} // namespace

// Envelopes are rendered per chunk of 64 samples, so `finished` is known to
// the chunk; the ends are checked to within one.
TEST (PercussionFade, DecayEndsInAFadeInsteadOfAStep)
{
    struct Case
    {
        bool fast, soft;
    };

    // Stopping dead left a step 29 to 41 dB below the peak.
    for (const Case& c : { Case { false, true }, Case { false, false }, Case { true, true }, Case { true, false } })
    {
        const auto end = play (c.fast, c.soft);
        ASSERT_GT (end.finished, 0u);

        // Sounds on for 5 ms (240 samples) after the decay has finished.
        EXPECT_NEAR ((double) end.last, (double) end.finished + 240.0, 64.0) << c.fast << c.soft;
        EXPECT_LT (largestJumpDb (end), -46.0) << c.fast << c.soft;
    }
}

TEST (PercussionFade, StaccatoReleaseEndsInAFadeInsteadOfACut)
{
    struct Case
    {
        bool fast, soft;
    };

    // Released 0.1 s in, while the decay runs: the key's 1 ms release, then
    // 5 ms of fade. Cutting it within a sample left a step 16 to 32 dB below
    // the peak.
    for (const Case& c : { Case { true, true }, Case { false, false } })
    {
        const size_t releaseAt = 4800;
        const auto end = play (c.fast, c.soft, releaseAt);
        EXPECT_NEAR ((double) end.last, (double) releaseAt + 48.0 + 240.0, 2.0) << c.fast << c.soft;
        EXPECT_LT (largestJumpDb (end), -46.0) << c.fast << c.soft;
    }
}
