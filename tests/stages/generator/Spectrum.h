#pragma once

// Measurements of wheel tones: a windowed power spectrum and the residue of a
// sine fit.

#include <cmath>
#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

namespace quarbell::test
{

// Power per bin (0 ... size / 2) of x[from, from + size) under a four-term
// Blackman-Harris window (side lobes below -92 dB); size a power of two.
inline std::vector<double> powerSpectrum (const std::vector<float>& x, std::size_t from, std::size_t size)
{
    std::vector<std::complex<double>> a (size);

    for (std::size_t i = 0; i < size; ++i)
    {
        const double p = 2.0 * M_PI * (double) i / (double) size;
        const double w = 0.35875 - 0.48829 * std::cos (p) + 0.14128 * std::cos (2 * p) - 0.01168 * std::cos (3 * p);
        a[i] = w * (double) x[from + i];
    }

    for (std::size_t i = 1, j = 0; i < size; ++i)
    {
        std::size_t bit = size >> 1;

        for (; j & bit; bit >>= 1)
            j ^= bit;

        j ^= bit;

        if (i < j)
            std::swap (a[i], a[j]);
    }

    for (std::size_t len = 2; len <= size; len <<= 1)
    {
        const auto turn = std::polar (1.0, -2.0 * M_PI / (double) len);

        for (std::size_t i = 0; i < size; i += len)
        {
            std::complex<double> w (1.0);

            for (std::size_t k = 0; k < len / 2; ++k, w *= turn)
            {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }

    std::vector<double> power (size / 2 + 1);

    for (std::size_t k = 0; k < power.size (); ++k)
        power[k] = std::norm (a[k]);

    return power;
}

// The least-squares a cos + b sin at this frequency over x[from, to), the
// angle counted from sample `at`.
inline std::pair<double, double> fitSine (
    const std::vector<float>& x, std::size_t from, std::size_t to, double cycles, std::size_t at)
{
    double cc = 0.0, ss = 0.0, cs = 0.0, xc = 0.0, xs = 0.0;

    for (std::size_t i = from; i < to; ++i)
    {
        const double angle = 2.0 * M_PI * cycles * ((double) i - (double) at);
        const double c = std::cos (angle), s = std::sin (angle);
        cc += c * c;
        ss += s * s;
        cs += c * s;
        xc += x[i] * c;
        xs += x[i] * s;
    }

    const double det = cc * ss - cs * cs;
    return { (xc * ss - xs * cs) / det, (xs * cc - xc * cs) / det };
}

// Level in dB, relative to the sine's own, of what is left of x[from, to)
// once the best sine at this frequency (cycles per sample) is taken out.
inline double residueBelowSineDb (const std::vector<float>& x, std::size_t from, std::size_t to, double cycles)
{
    const auto [a, b] = fitSine (x, from, to, cycles, 0);
    double residue = 0.0;

    for (std::size_t i = from; i < to; ++i)
    {
        const double fit
            = a * std::cos (2.0 * M_PI * cycles * (double) i) + b * std::sin (2.0 * M_PI * cycles * (double) i);
        residue += (x[i] - fit) * (x[i] - fit);
    }

    const double sinePower = 0.5 * (a * a + b * b);
    return 10.0 * std::log10 (residue / (double) (to - from) / sinePower);
}

// Phase in radians, at sample `at`, of the best sine at this frequency over
// x[from, to).
inline double sinePhaseAt (const std::vector<float>& x, std::size_t from, std::size_t to, double cycles, std::size_t at)
{
    const auto [a, b] = fitSine (x, from, to, cycles, at);
    return std::atan2 (-b, a); // a cos + b sin = r cos (angle + phase)
}

} // namespace quarbell::test
