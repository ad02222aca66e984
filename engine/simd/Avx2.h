#pragma once

// Eight-lane types for processors with AVX2, with the interface of Float4.
// Include this only between QUARBELL_BEGIN_AVX2 and QUARBELL_END_AVX2, and
// call what is built on it only when simd::haveAvx2 () says so.

#include "simd/Simd.h"

#include <immintrin.h>

#include <cstdint>

namespace quarbell::simd
{

struct Float8
{
    static constexpr int lanes = 8;
    using Mask = __m256;
    __m256 v;

    static Float8 zero () noexcept { return { _mm256_setzero_ps () }; }
    static Float8 set1 (float x) noexcept { return { _mm256_set1_ps (x) }; }
    static Float8 load (const float* p) noexcept { return { _mm256_load_ps (p) }; }
    static Float8 loadUnaligned (const float* p) noexcept { return { _mm256_loadu_ps (p) }; }
    void store (float* p) const noexcept { _mm256_store_ps (p, v); }

    static Float8 zeroIfAbsBelow (Float8 x, Float8 limit) noexcept
    {
        return { _mm256_andnot_ps (_mm256_cmp_ps (abs (x.v), limit.v, _CMP_LT_OQ), x.v) };
    }
    static Float8 zeroIfAbsAtMost (Float8 x, Float8 limit) noexcept
    {
        return { _mm256_andnot_ps (_mm256_cmp_ps (abs (x.v), limit.v, _CMP_LE_OQ), x.v) };
    }

    static Float8 shiftUpInsert (Float8 y, float x) noexcept
    {
        const __m256i up = _mm256_setr_epi32 (7, 0, 1, 2, 3, 4, 5, 6);
        return { _mm256_blend_ps (_mm256_permutevar8x32_ps (y.v, up), _mm256_set1_ps (x), 1) };
    }

    static Mask lanesWithin (int first, int step, int from, int to) noexcept
    {
        const __m256i index = _mm256_add_epi32 (_mm256_set1_epi32 (first),
            _mm256_mullo_epi32 (_mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32 (step)));
        const __m256i below = _mm256_cmpgt_epi32 (_mm256_set1_epi32 (from), index);
        const __m256i inside = _mm256_cmpgt_epi32 (_mm256_set1_epi32 (to), index);
        return _mm256_castsi256_ps (_mm256_andnot_si256 (below, inside));
    }
    static Float8 select (Mask m, Float8 ifSet, Float8 otherwise) noexcept
    {
        return { _mm256_blendv_ps (otherwise.v, ifSet.v, m) };
    }

    // Interpolated taps: base[q] + (base[q + 1] - base[q]) * fraction, q the
    // truncated position of each lane.
    static Float8 interpolatedTaps (const float* base, Float8 position) noexcept
    {
        const __m256i q = _mm256_cvttps_epi32 (position.v);
        const __m256 fraction = _mm256_sub_ps (position.v, _mm256_cvtepi32_ps (q));
        const __m256 x0 = _mm256_i32gather_ps (base, q, 4);
        const __m256 x1 = _mm256_i32gather_ps (base + 1, q, 4);
        return { _mm256_add_ps (x0, _mm256_mul_ps (_mm256_sub_ps (x1, x0), fraction)) };
    }

private:
    static __m256 abs (__m256 x) noexcept
    {
        return _mm256_and_ps (x, _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff)));
    }
};

struct Double4
{
    static constexpr int lanes = 4;
    __m256d v;

    static Double4 set1 (double x) noexcept { return { _mm256_set1_pd (x) }; }
    static Double4 loadUnaligned (const double* p) noexcept { return { _mm256_loadu_pd (p) }; }
    void storeUnaligned (double* p) const noexcept { _mm256_storeu_pd (p, v); }

    static Float4 toFloat4 (Double4 x) noexcept { return { _mm256_cvtpd_ps (x.v) }; }

    // Two quads rounded to float: lo's lanes first.
    static Float8 toFloat8 (Double4 lo, Double4 hi) noexcept
    {
        return { _mm256_set_m128 (_mm256_cvtpd_ps (hi.v), _mm256_cvtpd_ps (lo.v)) };
    }
};

// Free functions rather than friends: GCC gives friends defined in a class
// the default target, not the one of the surrounding pragma.
inline Float8 operator+ (Float8 a, Float8 b) noexcept
{
    return { _mm256_add_ps (a.v, b.v) };
}
inline Float8 operator- (Float8 a, Float8 b) noexcept
{
    return { _mm256_sub_ps (a.v, b.v) };
}
inline Float8 operator* (Float8 a, Float8 b) noexcept
{
    return { _mm256_mul_ps (a.v, b.v) };
}
inline Double4 operator+ (Double4 a, Double4 b) noexcept
{
    return { _mm256_add_pd (a.v, b.v) };
}
inline Double4 operator- (Double4 a, Double4 b) noexcept
{
    return { _mm256_sub_pd (a.v, b.v) };
}
inline Double4 operator* (Double4 a, Double4 b) noexcept
{
    return { _mm256_mul_pd (a.v, b.v) };
}

// slidingTaps of Simd.h, eight lanes. The positions of neighbouring samples
// differ by a small fraction of a sample, so the eight lanes read from at
// most one more than eight consecutive entries: three unaligned loads and a
// blend instead of two gathers, which stay for anything wider.
inline Float8 slidingTaps (const float* base, Float8 position) noexcept
{
    const __m256i q = _mm256_cvttps_epi32 (position.v);
    const __m256 fraction = _mm256_sub_ps (position.v, _mm256_cvtepi32_ps (q));

    __m256i lowest = _mm256_min_epi32 (q, _mm256_permute2x128_si256 (q, q, 1));
    lowest = _mm256_min_epi32 (lowest, _mm256_shuffle_epi32 (lowest, _MM_SHUFFLE (1, 0, 3, 2)));
    lowest = _mm256_min_epi32 (lowest, _mm256_shuffle_epi32 (lowest, _MM_SHUFFLE (2, 3, 0, 1)));
    const __m256i step = _mm256_sub_epi32 (q, lowest);
    const __m256i one = _mm256_set1_epi32 (1);
    const __m256i beyond = _mm256_cmpgt_epi32 (step, one);
    __m256 x0, x1;

    if (_mm256_testz_si256 (beyond, beyond))
    {
        const float* from = base + _mm_cvtsi128_si32 (_mm256_castsi256_si128 (lowest));
        const __m256 a = _mm256_loadu_ps (from), b = _mm256_loadu_ps (from + 1), c = _mm256_loadu_ps (from + 2);
        const __m256 up = _mm256_castsi256_ps (_mm256_cmpeq_epi32 (step, one));
        x0 = _mm256_blendv_ps (a, b, up);
        x1 = _mm256_blendv_ps (b, c, up);
    }
    else
    {
        const __m256i index = _mm256_add_epi32 (q, _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));
        x0 = _mm256_i32gather_ps (base, index, 4);
        x1 = _mm256_i32gather_ps (base + 1, index, 4);
    }

    return { _mm256_add_ps (x0, _mm256_mul_ps (_mm256_sub_ps (x1, x0), fraction)) };
}

} // namespace quarbell::simd
