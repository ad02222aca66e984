/*
 * Checks every SosSet that filterSet returns, for each FilterFamily and each entry of filterRates.
 * It covers the layout (six coefficients per section, one gain per section plus an overall gain),
 * pole stability, how rates without tables reuse a neighbour's shared table, the closed-form
 * high-pass coefficients, and the fitted responses against third-octave dB targets. Responses are
 * measured with magnitudeDb at chosen frequencies. Two local helpers find the largest pole radius
 * and the first level crossing in a log sweep. The fitted sets are checked at 48000 Hz, at every
 * rate, and against the 48000 Hz set.
 */
#include <FilterResponse.h>
#include <tables/FilterSets.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <vector>

using namespace quarbell;

namespace
{

constexpr double pi = 3.14159265358979323846;

using quarbell::test::magnitudeDb;

// Largest root magnitude of z^2 + a1 z + a2 over all sections.
double largestPoleRadius (const SosSet& set)
{
    // Starting at 0 means a set with no sections reports radius 0.
    double largest = 0.0;
    for (int s = 0; s < set.sectionCount; ++s)
    {
        // Each section occupies six floats: indices 4 and 5 are a1 and a2, and index 3 is a0.
        // Holding them as complex keeps the square root defined when the discriminant is negative,
        // which gives a conjugate pole pair of equal magnitude.
        const std::complex<double> a1 = set.coefficients[6 * s + 4], a2 = set.coefficients[6 * s + 5];
        const auto root = std::sqrt (a1 * a1 - 4.0 * a2);
        // Both roots of the quadratic formula are measured, so a real pair with one root near the
        // unit circle is caught as well as a complex pair.
        largest = std::max ({ largest, std::abs ((-a1 + root) / 2.0), std::abs ((-a1 - root) / 2.0) });
    }
    return largest;
}

// The section count each family's sets must have; the name only labels failures.
struct FamilyInfo
{
    FilterFamily family;
    const char* name;
    int sections;
};

const FamilyInfo families[] {
    { FilterFamily::preamp, "preamp", 25 },
    { FilterFamily::lowCut, "lowCut", 1 },
    { FilterFamily::horn, "horn", 30 },
    { FilterFamily::hornHighPass, "hornHighPass", 2 },
    { FilterFamily::bass, "bass", 25 },
};

// Thirty-one third-octave centres from 20 Hz to 20 kHz. The three target tables below are indexed
// in step with them, so each must keep exactly numBands entries in the same order.
constexpr int numBands = 31;
constexpr double bandHz[numBands] { 20, 25, 31.5, 40, 50, 63, 80, 100, 125, 160, 200, 250, 315, 400, 500, 630, 800,
    1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000 };
constexpr double preampDb[numBands] { -0.7, -0.7, -0.7, -0.7, -0.6, -0.6, -0.6, -0.5, -0.5, -0.5, -0.6, -0.8, -1.1,
    -1.6, -1.9, -2.3, -2.7, -3.0, -3.2, -3.4, -3.6, -3.9, -4.4, -5.2, -6.2, -7.6, -9.2, -11.4, -13.5, -17.3, -21.0 };
constexpr double bassDb[numBands] { -2.6, -2.6, -2.5, -2.3, -2.2, -1.9, -1.6, -1.3, -0.9, -0.5, -0.2, 0.0, 0.1, 0.0,
    -0.1, -0.8, -2.7, -5.2, -8.4, -16.7, -21.6, -25.0, -30.3, -31.3, -33.1, -35.3, -37.0, -39.7, -42.0, -45.3, -48.1 };
// Unlike the other targets, the horn target rises and falls more than once, for example -8.6 dB at
// 1000 Hz, -4.0 at 1250 and -6.0 at 1600, which the peak and dip test examines in detail.
constexpr double hornDb[numBands] { -34.8, -34.8, -34.7, -34.5, -34.3, -33.9, -33.4, -32.7, -31.7, -30.3, -28.6, -26.5,
    -24.0, -20.9, -17.6, -13.7, -9.6, -8.6, -4.0, -6.0, -1.1, -0.6, -3.1, -4.6, -7.4, -14.4, -20.5, -13.5, -22.4, -24.7,
    -27.3 };

// Frequency (Hz) where the response first falls through level dB, searching upwards from lo.
double crossing (const SosSet& set, int rate, double level, double lo, double hi)
{
    // The first pass compares lo with itself, so a response exactly at level at lo returns lo.
    double previous = magnitudeDb (set, lo, rate);
    // Each point is 0.05 % above the last. From 300 to 5000 Hz that is about 5630 evaluations, so
    // near 990 Hz the result is within about 0.5 Hz of the true crossing.
    for (double hz = lo; hz <= hi; hz *= 1.0005)
    {
        const double db = magnitudeDb (set, hz, rate);
        // A product at or below zero means the two neighbouring points lie on opposite sides of
        // level, or one touches it. A rising crossing is found as readily as a falling one, and
        // the upper point of the pair is returned.
        if ((previous - level) * (db - level) <= 0.0)
            return hz;
        previous = db;
    }
    // Returns 0 when no crossing lies in [lo, hi], which puts any expectation near a real
    // frequency far out of tolerance.
    return 0.0;
}

} // namespace

// ----------------------------------------------------------------------------
// Structure shared by every set

TEST (FilterSets, LayoutOfEverySet)
{
    for (const auto& f : families)
        for (int rate : filterRates)
        {
            const SosSet set = filterSet (f.family, rate);
            SCOPED_TRACE (std::string (f.name) + " @ " + std::to_string (rate));
            // These are ASSERTs rather than EXPECTs because a wrong count or a null table would
            // make the section loop read out of bounds.
            ASSERT_EQ (set.sectionCount, f.sections);
            ASSERT_NE (set.coefficients, nullptr);
            ASSERT_NE (set.gains, nullptr);

            for (int s = 0; s < set.sectionCount; ++s)
            {
                // a0 must be exactly 1 and every per-section gain exactly 1, so all scaling is
                // left to the overall gain that follows the per-section entries.
                EXPECT_EQ (set.coefficients[6 * s + 3], 1.0f) << "a0 of section " << s;
                EXPECT_EQ (set.gains[s], 1.0f) << "gain of section " << s;
                for (int c = 0; c < 6; ++c)
                    EXPECT_TRUE (std::isfinite (set.coefficients[6 * s + c]));
            }

            // gains holds sectionCount + 1 entries; the last is the overall gain, which must be
            // finite and positive.
            const float overall = set.gains[set.sectionCount];
            EXPECT_TRUE (std::isfinite (overall) && overall > 0.0f);
        }
}

TEST (FilterSets, EverySetIsStableWithMargin)
{
    for (const auto& f : families)
        for (int rate : filterRates)
        {
            const SosSet set = filterSet (f.family, rate);
            SCOPED_TRACE (std::string (f.name) + " @ " + std::to_string (rate));

            for (int s = 0; s < set.sectionCount; ++s)
            {
                const double a1 = set.coefficients[6 * s + 4], a2 = set.coefficients[6 * s + 5];
                // Stability triangle of z^2 + a1 z + a2.
                EXPECT_LT (std::abs (a2), 1.0) << s;
                // Together with |a2| < 1 this is the stability triangle, so both poles lie
                // strictly inside the unit circle. For example, the 48000 Hz low cut has a1 =
                // -1.9944464 and a2 = 0.99446178, giving 1.9944464 < 1.99446178.
                EXPECT_LT (std::abs (a1), 1.0 + a2) << s;
            }
            // The triangle alone allows poles arbitrarily close to the circle; this also demands a
            // radius of at most 0.99995 for every set.
            EXPECT_LE (largestPoleRadius (set), 0.99995);
        }
}

TEST (FilterSets, RatesWithoutTablesUseTheNearestRatesSets)
{
    // Each pair is a requested rate and the supported rate whose tables it must reuse. 46051 lies
    // just above 46050, the midpoint of 44100 and 48000, so it takes 48000. Rates below 44100,
    // including 0 and -1, take the 44100 tables, and 384000 takes 192000.
    const std::pair<int, int> nearest[] { { 44099, 44100 }, { 44101, 44100 }, { 32000, 44100 }, { 22050, 44100 },
        { 46051, 48000 }, { 96001, 96000 }, { 384000, 192000 }, { 0, 44100 }, { -1, 44100 } };
    for (const auto& f : families)
    {
        for (auto [rate, expectedRate] : nearest)
        {
            const SosSet reference = filterSet (f.family, expectedRate);
            const SosSet set = filterSet (f.family, rate);
            // Pointers, not values, are compared, so the fallback must hand out the very same
            // table. The loop below requires distinct supported rates to hold distinct tables.
            EXPECT_EQ (set.coefficients, reference.coefficients) << f.name << " @ " << rate;
            EXPECT_EQ (set.gains, reference.gains) << f.name << " @ " << rate;
        }

        // And every supported rate has a set of its own.
        for (int i = 0; i < numFilterRates; ++i)
            for (int j = i + 1; j < numFilterRates; ++j)
                EXPECT_NE (filterSet (f.family, filterRates[i]).coefficients,
                    filterSet (f.family, filterRates[j]).coefficients)
                    << f.name << " " << filterRates[i] << " " << filterRates[j];
    }
}

// ----------------------------------------------------------------------------
// Closed-form high-passes

TEST (FilterSets, LowCutCoefficientsAt48000)
{
    const SosSet set = filterSet (FilterFamily::lowCut, 48000);
    const float* c = set.coefficients;
    // The numerator 1, -2, 1 puts a double zero at z = 1, which gives zero gain at DC. At Nyquist
    // the numerator sums to 4 and the denominator to 1 + 1.9944464 + 0.99446178 = 3.98890818, so
    // 0.99722707 × 4 / 3.98890818 ≈ 1.0000.
    EXPECT_EQ (c[0], 1.0f);
    EXPECT_EQ (c[1], -2.0f);
    EXPECT_EQ (c[2], 1.0f);
    EXPECT_NEAR (c[4], -1.9944464, 2e-7);
    EXPECT_NEAR (c[5], 0.99446178, 1e-7);
    EXPECT_NEAR (set.gains[1], 0.99722707, 1e-7);
}

TEST (FilterSets, HornHighPassCoefficientsAt48000)
{
    const SosSet set = filterSet (FilterFamily::hornHighPass, 48000);
    const float* c = set.coefficients;
    // Both sections share the double zero at z = 1, four zeros in all. At Nyquist the denominators
    // are 3.85850493 and 3.93927418, and 0.94998181 × 16 / (3.85850493 × 3.93927418) ≈ 1.0000, so
    // gains[2] again gives unit gain there.
    for (int s = 0; s < 2; ++s)
    {
        EXPECT_EQ (c[6 * s + 0], 1.0f);
        EXPECT_EQ (c[6 * s + 1], -2.0f);
        EXPECT_EQ (c[6 * s + 2], 1.0f);
    }
    EXPECT_NEAR (c[4], -1.9285085, 2e-7);
    EXPECT_NEAR (c[5], 0.92999643, 1e-7);
    EXPECT_NEAR (c[10], -1.9688776, 2e-7);
    EXPECT_NEAR (c[11], 0.97039658, 1e-7);
    EXPECT_NEAR (set.gains[2], 0.94998181, 1e-7);
}

TEST (FilterSets, HighPassResponsesAtEveryRate)
{
    struct Case
    {
        FilterFamily family;
        double hz, db, tolerance;
    };
    // Each expected level is -10·log10(1 + (fc/f)^(2n)): fc is 30 Hz with n = 2 for lowCut, and
    // 300 Hz with n = 4 for hornHighPass. For example, 200 Hz gives 1.5^8 ≈ 25.6, so
    // -10·log10(26.6) ≈ -14.3 dB; 10 Hz gives 3^4 = 81, so about -19.1 dB.
    const Case cases[] {
        { FilterFamily::lowCut, 30.0, -3.01, 0.03 },
        { FilterFamily::lowCut, 10.0, -19.1, 0.5 }, // float a1, a2 sit close to z = 1 at 192 kHz
        { FilterFamily::lowCut, 1000.0, 0.0, 0.01 },
        { FilterFamily::hornHighPass, 300.0, -3.01, 0.03 },
        { FilterFamily::hornHighPass, 200.0, -14.3, 0.1 },
        { FilterFamily::hornHighPass, 100.0, -38.2, 0.1 },
        { FilterFamily::hornHighPass, 400.0, -0.4, 0.1 },
        { FilterFamily::hornHighPass, 5000.0, 0.0, 0.01 },
    };

    // Every case runs at every supported rate, so each corner and slope must hold as the rate
    // changes.
    for (int rate : filterRates)
        for (const auto& c : cases)
            EXPECT_NEAR (magnitudeDb (filterSet (c.family, rate), c.hz, rate), c.db, c.tolerance)
                << (int) c.family << " " << c.hz << " Hz @ " << rate;
}

TEST (FilterSets, HighPassesBlockDc)
{
    // 0.01 Hz is close enough to DC that the zeros at z = 1 must push the level below -100 dB.
    for (auto family : { FilterFamily::lowCut, FilterFamily::hornHighPass })
        for (int rate : filterRates)
            EXPECT_LT (magnitudeDb (filterSet (family, rate), 0.01, rate), -100.0) << (int) family << " @ " << rate;
}

// ----------------------------------------------------------------------------
// Fitted families against the third-octave targets

struct FittedCase
{
    FilterFamily family;
    const char* name;
    // targetDb points at one of the numBands-long tables; tolerance is the allowed dB distance at
    // each band.
    const double* targetDb;
    double tolerance;
};

const FittedCase fitted[] {
    { FilterFamily::preamp, "preamp", preampDb, 1.0 },
    { FilterFamily::bass, "bass", bassDb, 1.0 },
    { FilterFamily::horn, "horn", hornDb, 1.5 },
};

TEST (FittedFilterSets, ThirdOctaveTargetsAt48000)
{
    for (const auto& f : fitted)
    {
        const SosSet set = filterSet (f.family, 48000);
        for (int b = 0; b < numBands; ++b)
            EXPECT_NEAR (magnitudeDb (set, bandHz[b], 48000), f.targetDb[b], f.tolerance)
                << f.name << " at " << bandHz[b] << " Hz";
    }
}

// Every rate is fitted to the same curve, so the 48000 Hz tolerance holds at
// each of them (tighter than the agreement between rates checked below).
TEST (FittedFilterSets, ThirdOctaveTargetsAtEveryRate)
{
    for (const auto& f : fitted)
        for (int rate : filterRates)
        {
            const SosSet set = filterSet (f.family, rate);
            for (int b = 0; b < numBands; ++b)
                EXPECT_NEAR (magnitudeDb (set, bandHz[b], rate), f.targetDb[b], f.tolerance)
                    << f.name << " @ " << rate << " at " << bandHz[b] << " Hz";
        }
}

TEST (FittedFilterSets, OtherRatesAgreeWith48000)
{
    struct Band
    {
        FilterFamily family;
        double lo, hi, tolerance;
    };
    // Each entry limits the comparison to bands from lo to hi inclusive; the continue skips the
    // rest. The horn ranges share their ends, so the 4000 and 6300 Hz bands are checked under two
    // tolerances and must meet the tighter 1.0 dB.
    const Band bands[] {
        { FilterFamily::preamp, 500, 20000, 0.3 },
        { FilterFamily::bass, 630, 2500, 1.5 },
        { FilterFamily::horn, 2000, 4000, 1.0 },
        { FilterFamily::horn, 4000, 6300, 1.7 },
        { FilterFamily::horn, 6300, 20000, 1.0 },
        { FilterFamily::horn, 800, 1600, 2.6 },
    };

    for (const auto& b : bands)
    {
        // At rate 48000 the set is compared with this same reference, so only the other rates can
        // differ.
        const SosSet reference = filterSet (b.family, 48000);
        for (int rate : filterRates)
        {
            const SosSet set = filterSet (b.family, rate);
            for (int i = 0; i < numBands; ++i)
            {
                if (bandHz[i] < b.lo || bandHz[i] > b.hi)
                    continue;
                EXPECT_NEAR (magnitudeDb (set, bandHz[i], rate), magnitudeDb (reference, bandHz[i], 48000), b.tolerance)
                    << (int) b.family << " @ " << rate << " at " << bandHz[i] << " Hz";
            }
        }
    }
}

TEST (FittedFilterSets, DescribedRangesAtEveryRate)
{
    for (int rate : filterRates)
    {
        const SosSet preamp = filterSet (FilterFamily::preamp, rate);
        const SosSet bass = filterSet (FilterFamily::bass, rate);
        const SosSet horn = filterSet (FilterFamily::horn, rate);

        // Each sweep steps 2 % per point over a fixed range, and the level must stay inside its dB
        // limits at every point and every rate.
        for (double hz = 20.0; hz <= 300.0; hz *= 1.02)
        {
            const double p = magnitudeDb (preamp, hz, rate);
            EXPECT_TRUE (p <= -0.2 && p >= -1.7) << "preamp @ " << rate << " " << hz << " Hz: " << p;
        }
        for (double hz = 20.0; hz <= 400.0; hz *= 1.02)
        {
            const double h = magnitudeDb (horn, hz, rate);
            EXPECT_TRUE (h <= -20.0 && h >= -42.0) << "horn @ " << rate << " " << hz << " Hz: " << h;
        }
        for (double hz = 8000.0; hz <= 20000.0; hz *= 1.02)
        {
            const double s = magnitudeDb (bass, hz, rate);
            EXPECT_TRUE (s <= -36.0 && s >= -60.0) << "bass @ " << rate << " " << hz << " Hz: " << s;
        }
        // Above 20 kHz the fits may fall but must not rise back into the audio band's level.
        for (double hz = 20000.0; hz < 0.49 * rate; hz *= 1.02)
        {
            // The sweep stops below 0.49 × rate, short of Nyquist. At 44100 Hz that limit is 21609
            // Hz, so only 20000, 20400, 20808 and 21224 Hz are checked, while higher rates reach
            // far above 20 kHz.
            EXPECT_LT (magnitudeDb (preamp, hz, rate), -19.0) << rate << " " << hz;
            EXPECT_LT (magnitudeDb (bass, hz, rate), -45.0) << rate << " " << hz;
            EXPECT_LT (magnitudeDb (horn, hz, rate), -25.0) << rate << " " << hz;
        }
    }
}

TEST (FittedFilterSets, PreampShapeAt48000)
{
    const SosSet set = filterSet (FilterFamily::preamp, 48000);
    // maxDb starts far below any response so the first point is always taken; the 0.5 % sweep then
    // records the highest level and where it occurs.
    double maxDb = -1e9, maxHz = 0;
    for (double hz = 20.0; hz <= 20000.0; hz *= 1.005)
    {
        const double db = magnitudeDb (set, hz, 48000);
        if (db > maxDb)
        {
            maxDb = db;
            maxHz = hz;
        }
    }
    EXPECT_NEAR (maxDb, -0.5, 0.1);
    EXPECT_GT (maxHz, 100.0);
    EXPECT_LT (maxHz, 200.0);
    // The search starts at 300 Hz, above the peak, so it meets the falling edge near the -3.0 dB
    // target at 1000 Hz.
    EXPECT_NEAR (crossing (set, 48000, -3.0, 300.0, 5000.0), 990.0, 50.0);
}

TEST (FittedFilterSets, BassShapeAt48000)
{
    const SosSet set = filterSet (FilterFamily::bass, 48000);
    for (double hz = 250.0; hz <= 500.0; hz *= 1.01)
        EXPECT_NEAR (magnitudeDb (set, hz, 48000), 0.0, 0.15) << hz;
    // 41 Hz is a 5 % window around 820 Hz.
    EXPECT_NEAR (crossing (set, 48000, -3.0, 400.0, 5000.0), 820.0, 41.0);
    EXPECT_NEAR (magnitudeDb (set, 2000.0, 48000), -21.6, 1.0);
    // The sweep runs up to 24000 Hz, the Nyquist frequency at this rate.
    for (double hz = 3150.0; hz <= 24000.0; hz *= 1.01)
        EXPECT_LT (magnitudeDb (set, hz, 48000), -29.5) << hz;
}

TEST (FittedFilterSets, HornPeaksAndDipsAt48000)
{
    struct Feature
    {
        double hz, db;
        bool peak;
    };
    // Each feature gives a frequency, the expected level and whether it is a peak or a dip. The
    // extremum must lie within 5 % of the frequency and its level within 1.5 dB.
    const Feature features[] {
        { 900, -8.5, true },
        { 1357, -3.4, true },
        { 2340, -0.1, true },
        { 4070, -4.6, true },
        { 6855, -13.7, true },
        { 9750, -12.4, true },
        { 12160, -22.1, true },
        { 13120, -21.9, true },
        { 16710, -22.2, true },
        { 971, -8.8, false },
        { 1585, -6.0, false },
        { 3760, -5.3, false },
        { 6400, -14.4, false },
        { 8350, -23.5, false },
        { 11000, -23.5, false },
        { 12770, -22.6, false },
        { 15220, -28.8, false },
    };

    const SosSet set = filterSet (FilterFamily::horn, 48000);
    for (const auto& f : features)
    {
        // A local extremum of the right kind within 5 % of the frequency.
        const int steps = 1000;
        const double lo = 0.95 * f.hz, hi = 1.05 * f.hz;
        // 1001 log-spaced points span 0.95 to 1.05 times the frequency, each about 0.01 % above
        // the last.
        std::vector<double> db (steps + 1);
        for (int i = 0; i <= steps; ++i)
            db[(size_t) i] = magnitudeDb (set, lo * std::pow (hi / lo, (double) i / steps), 48000);

        double closest = 1e9;
        for (int i = 1; i < steps; ++i)
        {
            const double here = db[(size_t) i], before = db[(size_t) i - 1], after = db[(size_t) i + 1];
            // A peak needs a point at least as high as the one before it and higher than the one
            // after, so a flat top counts once, at its last point; dips mirror this. The end
            // points are never tested, since each lacks a neighbour.
            const bool extremum = f.peak ? (here >= before && here > after) : (here <= before && here < after);
            if (extremum)
                closest = std::min (closest, std::abs (here - f.db));
        }
        // closest stays 1e9 when no extremum of the right kind lies in the window, which fails the
        // check.
        EXPECT_LE (closest, 1.5) << (f.peak ? "peak" : "dip") << " at " << f.hz << " Hz";
    }

    // The highest point of the whole response is the 2340 Hz peak.
    double maxDb = -1e9, maxHz = 0;
    for (double hz = 20.0; hz <= 20000.0; hz *= 1.001)
    {
        const double db = magnitudeDb (set, hz, 48000);
        if (db > maxDb)
        {
            maxDb = db;
            maxHz = hz;
        }
    }
    EXPECT_NEAR (maxDb, -0.1, 1.5);
    // 117 Hz is 5 % of 2340 Hz; the 0.1 % sweep step adds at most about 2.3 Hz of grid error.
    EXPECT_NEAR (maxHz, 2340.0, 117.0);
}
