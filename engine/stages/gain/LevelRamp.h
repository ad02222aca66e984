#pragma once

#include <cmath>

namespace quarbell
{

// A gain that glides to each new target with a one-pole curve, so a pedal
// or fader moved in steps neither clicks nor zippers. At a gain of exactly
// 1 it leaves the signal alone.
class LevelRamp
{
public:
    static constexpr float timeConstantSeconds = 0.005f;

    void prepare (double sampleRate) noexcept
    {
        coefficient = 1.0f - static_cast<float> (std::exp (-1.0 / (timeConstantSeconds * sampleRate)));
    }

    // The next block starts at its target: after a reset there is nothing
    // sounding to glide from, and a restored level must not fade in.
    void reset () noexcept { jump = true; }

    float current () const noexcept { return gain; }

    // Scales both channels towards target.
    void apply (float* left, float* right, int numSamples, float target) noexcept
    {
        // A glide never starts from a broken value (a NaN target once given).
        if (jump || !std::isfinite (gain))
        {
            gain = target;
            jump = false;
        }

        if (gain == target)
        {
            if (target == 1.0f)
                return;

            for (int i = 0; i < numSamples; ++i)
            {
                left[i] *= target;
                right[i] *= target;
            }

            return;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            gain += coefficient * (target - gain);

            // Close enough to be inaudible: land on the target exactly, so a
            // pedal back at rest costs nothing and changes no bit.
            if (std::abs (target - gain) < snapDistance)
                gain = target;

            left[i] *= gain;
            right[i] *= gain;
        }
    }

private:
    static constexpr float snapDistance = 1.0e-5f;

    float gain = 1.0f;
    bool jump = true;
    float coefficient = 0.004158f;
};

} // namespace quarbell
