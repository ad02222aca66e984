#pragma once

#include <tables/FilterSets.h>

#include <cmath>
#include <complex>

namespace quarbell::test
{

// Magnitude of a stored set at hz, evaluated in double from its float
// coefficients, gain vector included.
inline double magnitude (const SosSet& set, double hz, int rate)
{
    const double w = 2.0 * 3.14159265358979323846 * hz / rate;
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = std::polar (1.0, -2.0 * w);
    std::complex<double> h = 1.0;

    for (int s = 0; s < set.sectionCount; ++s)
    {
        const float* c = set.coefficients + 6 * s;
        h *= ((double) c[0] + (double) c[1] * z1 + (double) c[2] * z2)
            / ((double) c[3] + (double) c[4] * z1 + (double) c[5] * z2);
        h *= (double) set.gains[s];
    }

    return std::abs (h) * std::abs ((double) set.gains[set.sectionCount]);
}

inline double magnitudeDb (const SosSet& set, double hz, int rate)
{
    return 20.0 * std::log10 (magnitude (set, hz, rate));
}

} // namespace quarbell::test
