#pragma once

// The organ's one vector layer. Every vector routine of the engine is written
// once over these lane types, which do plain IEEE float and double arithmetic
// lane by lane (never fused multiply-adds), so each lane gives exactly the
// scalar result. Backends: SSE2 (x86), NEON (ARM) and a portable one of plain
// arrays, chosen at build time; QUARBELL_SIMD=0 forces the portable one.
// Eight-lane AVX2 types live in Avx2.h and are chosen at run time.

#include <cstdint>

#ifndef QUARBELL_SIMD
#define QUARBELL_SIMD 1
#endif

#if QUARBELL_SIMD && (defined(__SSE2__) || defined(_M_X64))
#include <emmintrin.h>
#define QUARBELL_SIMD_SSE2 1
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Included here, outside the AVX2 regions, so its own functions keep their
// targets.
#include <immintrin.h>
#define QUARBELL_SIMD_AVX2 1
#endif
#elif QUARBELL_SIMD && defined(__ARM_NEON) && defined(__aarch64__)
#include <arm_neon.h>
#define QUARBELL_SIMD_NEON 1
#endif

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

// Code between these two is compiled for AVX2 (GCC and clang spell it
// differently); what it defines may run only when haveAvx2 () says so.
#if defined(__clang__)
#define QUARBELL_BEGIN_AVX2 _Pragma ("clang attribute push (__attribute__ ((target (\"avx2\"))), apply_to = function)")
#define QUARBELL_END_AVX2 _Pragma ("clang attribute pop")
#else
#define QUARBELL_BEGIN_AVX2 _Pragma ("GCC push_options") _Pragma ("GCC target (\"avx2\")")
#define QUARBELL_END_AVX2 _Pragma ("GCC pop_options")
#endif

namespace quarbell::simd
{

// Whether this processor runs the AVX2 routines (false in builds without them).
bool haveAvx2 () noexcept;

// Flushes denormal floats to zero for a scope, on x86 and ARM alike: the
// recursive filters would otherwise slow down by orders of magnitude as
// their state decays.
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals () noexcept;
    ~ScopedFlushDenormals () noexcept;
    ScopedFlushDenormals (const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator= (const ScopedFlushDenormals&) = delete;

private:
    uintptr_t saved = 0;
};

#if QUARBELL_SIMD_SSE2

struct Float4
{
    static constexpr int lanes = 4;
    using Mask = __m128;
    __m128 v;

    static Float4 zero () noexcept { return { _mm_setzero_ps () }; }
    static Float4 set1 (float x) noexcept { return { _mm_set1_ps (x) }; }
    static Float4 load (const float* p) noexcept { return { _mm_load_ps (p) }; }
    static Float4 loadUnaligned (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
    static Float4 lanesOf (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }
    void store (float* p) const noexcept { _mm_store_ps (p, v); }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }

    // x where |x| >= limit, else 0 (and the same with |x| > limit).
    static Float4 zeroIfAbsBelow (Float4 x, Float4 limit) noexcept
    {
        return { _mm_andnot_ps (_mm_cmplt_ps (abs (x.v), limit.v), x.v) };
    }
    static Float4 zeroIfAbsAtMost (Float4 x, Float4 limit) noexcept
    {
        return { _mm_andnot_ps (_mm_cmple_ps (abs (x.v), limit.v), x.v) };
    }

    // Lanes moved up by one, lane 0 taking x.
    static Float4 shiftUpInsert (Float4 y, float x) noexcept
    {
        const __m128 shifted = _mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (y.v), 4));
        return { _mm_move_ss (shifted, _mm_set_ss (x)) };
    }

    // Lanes whose first + lane * step lies in [from, to).
    static Mask lanesWithin (int first, int step, int from, int to) noexcept
    {
        const __m128i index = _mm_setr_epi32 (first, first + step, first + 2 * step, first + 3 * step);
        const __m128i below = _mm_cmplt_epi32 (index, _mm_set1_epi32 (from));
        const __m128i inside = _mm_cmplt_epi32 (index, _mm_set1_epi32 (to));
        return _mm_castsi128_ps (_mm_andnot_si128 (below, inside));
    }
    static Float4 select (Mask m, Float4 ifSet, Float4 otherwise) noexcept
    {
        return { _mm_or_ps (_mm_and_ps (m, ifSet.v), _mm_andnot_ps (m, otherwise.v)) };
    }

    // Truncated towards zero, and back to float.
    static void truncate (Float4 x, int32_t* whole, Float4& fraction) noexcept
    {
        const __m128i q = _mm_cvttps_epi32 (x.v);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (whole), q);
        fraction = { _mm_sub_ps (x.v, _mm_cvtepi32_ps (q)) };
    }

private:
    static __m128 abs (__m128 x) noexcept { return _mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff))); }
};

struct Double2
{
    static constexpr int lanes = 2;
    __m128d v;

    static Double2 set1 (double x) noexcept { return { _mm_set1_pd (x) }; }
    static Double2 load (const double* p) noexcept { return { _mm_load_pd (p) }; }
    void store (double* p) const noexcept { _mm_store_pd (p, v); }
    static Double2 loadUnaligned (const double* p) noexcept { return { _mm_loadu_pd (p) }; }
    void storeUnaligned (double* p) const noexcept { _mm_storeu_pd (p, v); }
    friend Double2 operator+ (Double2 a, Double2 b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
    friend Double2 operator- (Double2 a, Double2 b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
    friend Double2 operator* (Double2 a, Double2 b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }

    // Two pairs rounded to float: lo's lanes first.
    static Float4 toFloat4 (Double2 lo, Double2 hi) noexcept
    {
        return { _mm_movelh_ps (_mm_cvtpd_ps (lo.v), _mm_cvtpd_ps (hi.v)) };
    }
};

#elif QUARBELL_SIMD_NEON

struct Float4
{
    static constexpr int lanes = 4;
    using Mask = uint32x4_t;
    float32x4_t v;

    static Float4 zero () noexcept { return { vdupq_n_f32 (0.0f) }; }
    static Float4 set1 (float x) noexcept { return { vdupq_n_f32 (x) }; }
    static Float4 load (const float* p) noexcept { return { vld1q_f32 (p) }; }
    static Float4 loadUnaligned (const float* p) noexcept { return { vld1q_f32 (p) }; }
    static Float4 lanesOf (float a, float b, float c, float d) noexcept
    {
        const float x[4] { a, b, c, d };
        return { vld1q_f32 (x) };
    }
    void store (float* p) const noexcept { vst1q_f32 (p, v); }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return { vaddq_f32 (a.v, b.v) }; }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return { vsubq_f32 (a.v, b.v) }; }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return { vmulq_f32 (a.v, b.v) }; }

    static Float4 zeroIfAbsBelow (Float4 x, Float4 limit) noexcept
    {
        const uint32x4_t small = vcltq_f32 (vabsq_f32 (x.v), limit.v);
        return { vreinterpretq_f32_u32 (vbicq_u32 (vreinterpretq_u32_f32 (x.v), small)) };
    }
    static Float4 zeroIfAbsAtMost (Float4 x, Float4 limit) noexcept
    {
        const uint32x4_t small = vcleq_f32 (vabsq_f32 (x.v), limit.v);
        return { vreinterpretq_f32_u32 (vbicq_u32 (vreinterpretq_u32_f32 (x.v), small)) };
    }

    static Float4 shiftUpInsert (Float4 y, float x) noexcept { return { vextq_f32 (vdupq_n_f32 (x), y.v, 3) }; }

    static Mask lanesWithin (int first, int step, int from, int to) noexcept
    {
        const int32_t i[4] { first, first + step, first + 2 * step, first + 3 * step };
        const int32x4_t index = vld1q_s32 (i);
        return vandq_u32 (vcgeq_s32 (index, vdupq_n_s32 (from)), vcltq_s32 (index, vdupq_n_s32 (to)));
    }
    static Float4 select (Mask m, Float4 ifSet, Float4 otherwise) noexcept
    {
        return { vbslq_f32 (m, ifSet.v, otherwise.v) };
    }

    static void truncate (Float4 x, int32_t* whole, Float4& fraction) noexcept
    {
        const int32x4_t q = vcvtq_s32_f32 (x.v);
        vst1q_s32 (whole, q);
        fraction = { vsubq_f32 (x.v, vcvtq_f32_s32 (q)) };
    }
};

struct Double2
{
    static constexpr int lanes = 2;
    float64x2_t v;

    static Double2 set1 (double x) noexcept { return { vdupq_n_f64 (x) }; }
    static Double2 load (const double* p) noexcept { return { vld1q_f64 (p) }; }
    void store (double* p) const noexcept { vst1q_f64 (p, v); }
    static Double2 loadUnaligned (const double* p) noexcept { return { vld1q_f64 (p) }; }
    void storeUnaligned (double* p) const noexcept { vst1q_f64 (p, v); }
    friend Double2 operator+ (Double2 a, Double2 b) noexcept { return { vaddq_f64 (a.v, b.v) }; }
    friend Double2 operator- (Double2 a, Double2 b) noexcept { return { vsubq_f64 (a.v, b.v) }; }
    friend Double2 operator* (Double2 a, Double2 b) noexcept { return { vmulq_f64 (a.v, b.v) }; }

    static Float4 toFloat4 (Double2 lo, Double2 hi) noexcept
    {
        return { vcombine_f32 (vcvt_f32_f64 (lo.v), vcvt_f32_f64 (hi.v)) };
    }
};

#else

// Portable lanes: the same arithmetic as the vector backends, one lane at a time.
struct Float4
{
    static constexpr int lanes = 4;

    struct Mask
    {
        bool m[4];
    };

    float v[4];

    static Float4 zero () noexcept { return { { 0.0f, 0.0f, 0.0f, 0.0f } }; }
    static Float4 set1 (float x) noexcept { return { { x, x, x, x } }; }
    static Float4 load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
    static Float4 loadUnaligned (const float* p) noexcept { return load (p); }
    static Float4 lanesOf (float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }
    void store (float* p) const noexcept
    {
        for (int i = 0; i < 4; ++i)
            p[i] = v[i];
    }

    template <typename Op> static Float4 each (Float4 a, Float4 b, Op op) noexcept
    {
        return { { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]), op (a.v[2], b.v[2]), op (a.v[3], b.v[3]) } };
    }
    friend Float4 operator+ (Float4 a, Float4 b) noexcept
    {
        return each (a, b, [] (float x, float y) { return x + y; });
    }
    friend Float4 operator- (Float4 a, Float4 b) noexcept
    {
        return each (a, b, [] (float x, float y) { return x - y; });
    }
    friend Float4 operator* (Float4 a, Float4 b) noexcept
    {
        return each (a, b, [] (float x, float y) { return x * y; });
    }

    static Float4 zeroIfAbsBelow (Float4 x, Float4 limit) noexcept
    {
        return each (x, limit, [] (float a, float l) { return (a < 0.0f ? -a : a) < l ? 0.0f : a; });
    }
    static Float4 zeroIfAbsAtMost (Float4 x, Float4 limit) noexcept
    {
        return each (x, limit, [] (float a, float l) { return (a < 0.0f ? -a : a) <= l ? 0.0f : a; });
    }

    static Float4 shiftUpInsert (Float4 y, float x) noexcept { return { { x, y.v[0], y.v[1], y.v[2] } }; }

    static Mask lanesWithin (int first, int step, int from, int to) noexcept
    {
        Mask m {};

        for (int i = 0; i < 4; ++i)
            m.m[i] = first + i * step >= from && first + i * step < to;

        return m;
    }
    static Float4 select (Mask m, Float4 ifSet, Float4 otherwise) noexcept
    {
        Float4 r {};

        for (int i = 0; i < 4; ++i)
            r.v[i] = m.m[i] ? ifSet.v[i] : otherwise.v[i];

        return r;
    }

    static void truncate (Float4 x, int32_t* whole, Float4& fraction) noexcept
    {
        for (int i = 0; i < 4; ++i)
        {
            whole[i] = (int32_t) x.v[i];
            fraction.v[i] = x.v[i] - (float) whole[i];
        }
    }
};

struct Double2
{
    static constexpr int lanes = 2;
    double v[2];

    static Double2 set1 (double x) noexcept { return { { x, x } }; }
    static Double2 load (const double* p) noexcept { return { { p[0], p[1] } }; }
    void store (double* p) const noexcept
    {
        p[0] = v[0];
        p[1] = v[1];
    }
    static Double2 loadUnaligned (const double* p) noexcept { return { { p[0], p[1] } }; }
    void storeUnaligned (double* p) const noexcept { store (p); }
    friend Double2 operator+ (Double2 a, Double2 b) noexcept { return { { a.v[0] + b.v[0], a.v[1] + b.v[1] } }; }
    friend Double2 operator- (Double2 a, Double2 b) noexcept { return { { a.v[0] - b.v[0], a.v[1] - b.v[1] } }; }
    friend Double2 operator* (Double2 a, Double2 b) noexcept { return { { a.v[0] * b.v[0], a.v[1] * b.v[1] } }; }

    static Float4 toFloat4 (Double2 lo, Double2 hi) noexcept
    {
        return { { (float) lo.v[0], (float) lo.v[1], (float) hi.v[0], (float) hi.v[1] } };
    }
};

#endif

// sin x and cos x for n arguments, within 2.5e-16 of the exact values for
// |x| up to 2e8 (the maths library beyond). No maths library and only IEEE
// double +, - and *, so every build, vector or not, gives the same bits.
void sines (const double* x, double* sine, int n) noexcept;
void sinesAndCosines (const double* x, double* sine, double* cosine, int n) noexcept;

// Interpolated taps of consecutive samples: lane l reads base[l + q] and
// base[l + q + 1], q its position truncated, and blends them by the
// fraction, x0 + (x1 - x0) * fraction as the scalar tap does.
inline Float4 slidingTaps (const float* base, Float4 position) noexcept
{
    alignas (16) int32_t q[4];
    Float4 fraction = Float4::zero ();
    Float4::truncate (position, q, fraction);
    const Float4 x0 = Float4::lanesOf (base[q[0]], base[1 + q[1]], base[2 + q[2]], base[3 + q[3]]);
    const Float4 x1 = Float4::lanesOf (base[q[0] + 1], base[q[1] + 2], base[q[2] + 3], base[q[3] + 4]);
    return x0 + (x1 - x0) * fraction;
}

} // namespace quarbell::simd
