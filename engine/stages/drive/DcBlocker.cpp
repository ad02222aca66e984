#include "stages/drive/DcBlocker.h"

#include "Constants.h"

namespace quarbell
{

void DcBlocker::prepare (double sampleRate, int) noexcept
{
    // Rates too low for the corner (none the organ plays at) get no feedback
    // rather than an unstable pole.
    const auto rate = static_cast<double> (static_cast<int> (sampleRate));
    a = rate > 2.0 * pi * cornerHz ? 1.0 - 2.0 * pi * cornerHz / rate : 0.0;
    reset ();
}

void DcBlocker::reset () noexcept
{
    previousInput = 0.0;
    previousOutput = 0.0;
}

void DcBlocker::process (float* samples, int numSamples) noexcept
{
    double x1 = previousInput;
    double y1 = previousOutput;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = static_cast<double> (samples[i]);
        const double y = x - x1 + a * y1;
        x1 = x;
        y1 = y;
        samples[i] = static_cast<float> (y);
    }

    previousInput = x1;
    previousOutput = y1;
}

} // namespace quarbell
