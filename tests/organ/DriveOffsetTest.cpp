// The drive's asymmetric curves leave an offset in the organ signal that
// steps at every chord change; the high-pass behind them takes it out.

#include "OrganHarness.h"

#include <stages/drive/DcBlocker.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Tap = OrganHarness::Tap;

namespace
{
constexpr double twoPi = 2.0 * 3.14159265358979323846;

// Mean under a Blackman-Harris window: the offset without the leakage of the
// tones, which a plain mean over a stretch of uneven cycles would keep.
double offsetOf (const std::vector<float>& x, size_t from, size_t n)
{
    double weights = 0.0, sum = 0.0;

    for (size_t i = 0; i < n; ++i)
    {
        const double t = twoPi * (double) i / (double) (n - 1);
        const double w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2.0 * t) - 0.01168 * std::cos (3.0 * t);
        weights += w;
        sum += w * x[from + i];
    }

    return sum / weights;
}

double rmsOf (const std::vector<float>& x, size_t from, size_t n)
{
    double energy = 0.0;

    for (size_t i = 0; i < n; ++i)
        energy += (double) x[from + i] * x[from + i];

    return std::sqrt (energy / (double) n);
}
} // namespace

// Three chords held for eight seconds each at strong drive; the offset over
// the last 7.5 s of each, against its level. Without the high-pass it sits
// about 15 dB below the level in both output channels. The long window keeps
// out the slow beats between wheels (a few hertz down to a tenth of one),
// which the intermodulation of the curves also puts near 0 Hz.
TEST (DriveOffset, HeldChordsCarryNoOffset)
{
    const int chords[][3] { { 48, 52, 55 }, { 53, 57, 60 }, { 43, 50, 59 } };
    constexpr int held = 8 * 48000, settle = 24000;

    for (float gain : { 0.68f, 1.0f })
    {
        for (Tap tap : { Tap::drive, Tap::output })
        {
            OrganHarness organ (48000.0, tap);
            organ.set ("leslieGain", gain);

            for (const auto& chord : chords)
            {
                for (int note : chord)
                    organ.noteOn (note);

                std::vector<float> left, right;

                for (int done = 0; done < held; done += 512)
                {
                    const auto block = organ.render (512);
                    left.insert (left.end (), block.left.begin (), block.left.end ());
                    right.insert (right.end (), block.right.begin (), block.right.end ());
                }

                // At the drive's tap the right channel is still the lower manual.
                const bool stereo = tap == Tap::output;

                for (const auto* channel : { &left, &right })
                {
                    if (channel == &right && !stereo)
                        continue;

                    const double level = rmsOf (*channel, settle, held - settle);
                    const double offset = offsetOf (*channel, settle, held - settle);
                    ASSERT_GT (level, 0.01);
                    EXPECT_LT (20.0 * std::log10 (std::abs (offset) / level), -60.0)
                        << "gain " << gain << " tap " << (int) tap << " chord " << chord[0]
                        << (channel == &left ? " left" : " right");
                }

                for (int note : chord)
                    organ.noteOff (note);
            }
        }
    }
}

TEST (DriveOffset, HighPassCornerIsFiveHertzAtEveryRate)
{
    for (int rate : { 8000, 44100, 48000, 96000, 192000, 384000 })
    {
        quarbell::DcBlocker blocker;
        blocker.prepare (rate, 512);
        EXPECT_DOUBLE_EQ (blocker.pole (), 1.0 - twoPi * 5.0 / rate) << rate;

        // A step falls to 1/e in one time constant, 1 / (2 pi 5 Hz).
        const int timeConstant = (int) std::lround (rate / (twoPi * 5.0));
        std::vector<float> step ((size_t) timeConstant + 1, 0.5f);
        blocker.process (step.data (), (int) step.size ());
        EXPECT_FLOAT_EQ (step[0], 0.5f) << rate;
        EXPECT_NEAR (step.back () / 0.5, std::exp (-1.0), 2e-3) << rate;

        // Silence stays exactly silent after a reset.
        blocker.reset ();
        std::vector<float> silence (512, 0.0f);
        blocker.process (silence.data (), 512);
        EXPECT_EQ (silence, std::vector<float> (512, 0.0f)) << rate;
    }
}
