#include "stages/gain/GainStage.h"

#include "Parameters.h"

#include <algorithm>
#include <cmath>

namespace quarbell
{

void GainStage::prepare (double sampleRate, int) noexcept
{
    coefficient = 1.0f - static_cast<float> (std::exp (-1.0 / (timeConstantSeconds * sampleRate)));
}

void GainStage::process (Frame leftFrame, Frame rightFrame, const GainSettings& settings) noexcept
{
    float* left = leftFrame.samples;
    float* right = rightFrame.samples;
    const int numSamples = leftFrame.numSamples;
    const float target = settings.gain;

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

    // The gain in a register: the samples written may not be read back
    // into the glide's chain of arithmetic.
    const float c = coefficient;
    float g = gain;

    for (int i = 0; i < numSamples; ++i)
    {
        g += c * (target - g);

        if (std::abs (target - g) < snapDistance)
            g = target;

        left[i] *= g;
        right[i] *= g;
    }

    gain = g;
}

float expressionGain (float expression) noexcept
{
    if (expression >= 1.0f)
        return 1.0f;

    const float closed = 1.0f - std::max (expression, 0.0f);
    return std::pow (10.0f, swellFloorDecibels * closed / 20.0f);
}

float volumeGain (float decibels) noexcept
{
    const auto& range = parameterInfo (ParameterId::volume);

    if (decibels == 0.0f)
        return 1.0f;

    return std::pow (10.0f, std::clamp (decibels, range.minimum, range.maximum) / 20.0f);
}

} // namespace quarbell
