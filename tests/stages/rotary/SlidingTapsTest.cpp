// The horn paths read their line through simd::slidingTaps: lane l reads
// the tap at its own position after sample l. Neighbouring samples ask for
// nearly the same position, which the eight-lane form reads with three loads
// and a blend; positions further apart must fall back to gathering and give
// the same taps. Every lane must equal the plain scalar tap.

#include <simd/Simd.h>

#if QUARBELL_SIMD_AVX2
QUARBELL_BEGIN_AVX2
#include <simd/Avx2.h>

namespace
{
void eightTaps (const float* base, const float* positions, float* taps) noexcept
{
    using quarbell::simd::Float8;
    alignas (32) float out[8];
    quarbell::simd::slidingTaps (base, Float8::loadUnaligned (positions)).store (out);

    for (int l = 0; l < 8; ++l)
        taps[l] = out[l];
}
} // namespace
QUARBELL_END_AVX2
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
float scalarTap (const float* base, int lane, float p)
{
    const int q = (int) p;
    const float x0 = base[lane + q];
    const float x1 = base[lane + q + 1];
    return x0 + (x1 - x0) * (p - (float) q);
}

struct Spread
{
    float across; // how far apart the lanes' positions lie, in samples
    const char* what;
};

const Spread spreads[] {
    { 0.0f, "all at one position" },
    { 0.21f, "a fast horn over eight samples" },
    { 0.999f, "just under one sample" },
    { 1.0f, "one sample" },
    { 1.5f, "more than one: gathered" },
    { 7.0f, "far apart" },
    { 60.0f, "very far apart" },
};

// Positions around 40 samples in, spread by `across` in a shuffled order.
void positionsOf (float across, uint32_t seed, float* p, int lanes)
{
    for (int l = 0; l < lanes; ++l)
    {
        seed = seed * 1664525u + 1013904223u;
        p[l] = 40.3f + across * (float) ((seed >> 8) % 1000) / 999.0f;
    }

    p[seed % (uint32_t) lanes] = 40.3f + across; // the whole spread, in some lane
}

std::vector<float> line ()
{
    std::vector<float> x (256);

    for (size_t i = 0; i < x.size (); ++i)
        x[i] = (float) std::sin (0.37 * (double) i) + 0.01f * (float) i;

    return x;
}
} // namespace

TEST (SlidingTaps, EveryLaneIsThePlainTapWhateverTheSpread)
{
    const auto x = line ();

    for (const auto& spread : spreads)
        for (uint32_t seed = 1; seed <= 50; ++seed)
        {
            const float* base = x.data () + seed;
            float p[8];
            positionsOf (spread.across, seed, p, 4);
            alignas (16) float four[4];
            quarbell::simd::slidingTaps (base, quarbell::simd::Float4::loadUnaligned (p)).store (four);

            for (int l = 0; l < 4; ++l)
                ASSERT_EQ (four[l], scalarTap (base, l, p[l])) << spread.what << ", four lanes, lane " << l;

#if QUARBELL_SIMD_AVX2
            if (quarbell::simd::haveAvx2 ())
            {
                positionsOf (spread.across, seed, p, 8);
                float eight[8];
                eightTaps (base, p, eight);

                for (int l = 0; l < 8; ++l)
                    ASSERT_EQ (eight[l], scalarTap (base, l, p[l])) << spread.what << ", eight lanes, lane " << l;
            }
#endif
        }
}
