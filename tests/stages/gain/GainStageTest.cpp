#include "StageFrames.h"

#include <stages/gain/GainStage.h>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using quarbell::test::frameOf;

// The swell stage on its own (the drive after it rounds to its curve's
// steps, which would hide any zipper): a 100 Hz tone changes by at most
// 1.3 % of its amplitude per sample, while a gain following the pedal in
// 64-sample blocks would jump by about 3 messages of 30/127 dB (9 %).
TEST (GainStage, FastSweepHasNoStepLargerThanTheSignalsOwn)
{
    quarbell::GainStage swell;
    swell.prepare (48000.0, 64);
    swell.process ({}, {}, { 1.0f }); // open, as before the sweep

    constexpr int length = 2400; // 50 ms
    std::vector<float> tone (length), left (length), right (length);
    const double pi = std::acos (-1.0);

    for (int i = 0; i < length; ++i)
        tone[(size_t) i] = (float) std::sin (2.0 * pi * 100.0 * i / 48000.0);

    float ownStep = 0.0f;
    for (int i = 1; i < length; ++i)
        ownStep = std::max (ownStep, std::abs (tone[(size_t) i] - tone[(size_t) i - 1]));

    left = tone;
    right = tone;

    for (int start = 0; start < length; start += 64)
    {
        // The pedal position the block ends with: 127 down to 0 over 50 ms.
        const int controller = 127 - std::min (127, (start + 64) * 127 / length);
        const float gain = quarbell::expressionGain ((float) controller / 127.0f);
        const int n = std::min (64, length - start);
        swell.process (frameOf (left.data () + start, n), frameOf (right.data () + start, n), { gain });
    }

    float step = 0.0f;
    for (int i = 1; i < length; ++i)
        step = std::max (step, std::abs (left[(size_t) i] - left[(size_t) i - 1]));

    EXPECT_LE (step, ownStep);
    EXPECT_EQ (left, right);
}
