// The sines the scanner and the Classic rotors use come from the vector
// layer's own series, not the maths library, so that every build renders the
// same bits. They must stay as close to the true values as the library's:
// one rounding of sin and two of cos near 1, at angles from a fraction of a
// turn to weeks of a fast horn.

#include <simd/Simd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
struct Range
{
    double largest; // arguments spread over -largest ... largest
    const char* what;
};

// Evenly spread arguments with a deterministic jitter, so no two lie on a
// pattern of the reduction.
std::vector<double> arguments (double largest, int count)
{
    std::vector<double> x ((size_t) count);
    uint64_t seed = 0x9e3779b97f4a7c15ull;

    for (int i = 0; i < count; ++i)
    {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const double jitter = (double) (seed >> 11) * 0x1p-53;
        x[(size_t) i] = largest * (2.0 * (i + jitter) / count - 1.0);
    }

    return x;
}
} // namespace

TEST (OscillatorSine, WithinARoundingOfTheMathsLibraryAtEveryScale)
{
    const Range ranges[] {
        { 6.2832, "one turn of the scanner" },
        { 1.0e3, "the horn's first half minute" },
        { 1.0e6, "a day of a fast horn" },
        { 2.0e8, "the end of the reduction, seven weeks" },
        { 1.0e10, "beyond it, the maths library" },
    };

    for (const auto& range : ranges)
    {
        // An odd count: the last lanes of the vector code are filled in part.
        const int count = 200001;
        const auto x = arguments (range.largest, count);
        std::vector<double> sine ((size_t) count), cosine ((size_t) count), sineAlone ((size_t) count);
        quarbell::simd::sinesAndCosines (x.data (), sine.data (), cosine.data (), count);
        quarbell::simd::sines (x.data (), sineAlone.data (), count);
        double sineError = 0.0, cosineError = 0.0;

        for (size_t i = 0; i < x.size (); ++i)
        {
            sineError = std::max (sineError, std::abs (sine[i] - std::sin (x[i])));
            cosineError = std::max (cosineError, std::abs (cosine[i] - std::cos (x[i])));
            ASSERT_EQ (sine[i], sineAlone[i]) << range.what << " at " << x[i];
        }

        EXPECT_LE (sineError, 0x1p-52) << range.what;
        EXPECT_LE (cosineError, 0x1p-51) << range.what;
    }
}

TEST (OscillatorSine, ExactAtRest)
{
    const double x[] { 0.0 };
    double s[1], c[1];
    quarbell::simd::sinesAndCosines (x, s, c, 1);

    EXPECT_EQ (s[0], 0.0);
    EXPECT_EQ (c[0], 1.0);
}

TEST (OscillatorSine, NotANumberStaysNotANumber)
{
    const double x[] { std::nan (""), INFINITY, -INFINITY };
    double s[3], c[3];
    quarbell::simd::sinesAndCosines (x, s, c, 3);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (std::isnan (s[i])) << i;
        EXPECT_TRUE (std::isnan (c[i])) << i;
    }
}
