#pragma once

#include "Constants.h"
#include "simd/Simd.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quarbell
{

constexpr int numTonewheels = 91;

// Frequency of tonewheel 0 ... 90 in Hz, from its gear ratio and tooth count.
double wheelFrequency (int wheel);

// Length in samples of the loop of whole cycles that stands for the wheel at this rate.
int32_t wheelLoopLength (int wheel, int sampleRate);

// The 91 wheel loops of one sample rate, concatenated in wheel order.
struct TonewheelTables
{
    int sampleRate = 0;
    const float* samples = nullptr; // loops, back to back
    const int32_t* start = nullptr; // [91] index of each loop's first sample
    const int32_t* length = nullptr; // [91] loop length in samples
    int32_t total = 0; // samples in all loops
};

// The shared, read-only tables of a supported rate, or nullptr for any other rate.
// The first call builds the tables of all supported rates.
const TonewheelTables* tonewheelTablesForRate (int sampleRate);

// Loops of one rate built by the same rule as the shared tables, in storage
// of its own. generate() allocates: call it while preparing, not while playing.
// A wheel at or above half the rate cannot be sampled without folding back
// as a false tone, so its loop is silent (wheel 90 needs 11850 Hz; every
// table rate is far above).
class GeneratedTonewheels
{
public:
    GeneratedTonewheels () = default;
    GeneratedTonewheels (const GeneratedTonewheels&) = delete;
    GeneratedTonewheels& operator= (const GeneratedTonewheels&) = delete;

    void generate (int sampleRate);
    const TonewheelTables& tables () const noexcept { return view; }

private:
    std::vector<float> samples;
    std::array<int32_t, numTonewheels> start {};
    std::array<int32_t, numTonewheels> length {};
    TonewheelTables view;
};

// Reads a loop between its samples, for a tuning other than the loops' own.
// For each of 256 fractions of a sample the weights are the least-squares
// fit of that fractional delay over a band of low frequencies, and between
// two fractions they are interpolated linearly. Within its band a wheel read
// this way is off by less than -100 dB of its level, far below the leakage
// (-54 dB). Eight taps cover 0 ... 0.14 of the rate (the top wheel tuned up
// to 450 Hz at 44.1 kHz); four taps cost half as much and cover 0 ... 0.03.
template <int Taps> struct WheelReadKernel
{
    static constexpr int taps = Taps;
    static constexpr int before = Taps / 2 - 1; // taps before the sample at or below the read position
    static constexpr int phaseBits = 8;
    static constexpr int phases = 1 << phaseBits;
    static constexpr int fractionBits = 32; // a read position's fraction, in 2^-32 samples
    static constexpr double bandEdge = Taps >= 8 ? 0.14 : 0.03; // of the rate

    // Weights at fraction p / phases, and their change to the next phase.
    // Phase 0 is the sample itself, exactly.
    alignas (16) float weight[phases][taps];
    alignas (16) float slope[phases][taps];
};

using NarrowReadKernel = WheelReadKernel<4>;
using WideReadKernel = WheelReadKernel<8>;

// Built on the first call, which allocates nothing but takes a moment:
// make them while preparing.
const NarrowReadKernel& narrowReadKernel ();
const WideReadKernel& wideReadKernel ();

// The sum of the four lanes, as (0 + 2) + (1 + 3).
inline float sumOfLanes (simd::Float4 x) noexcept
{
#if QUARBELL_SIMD_SSE2
    const __m128 pairs = _mm_add_ps (x.v, _mm_movehl_ps (x.v, x.v));
    return _mm_cvtss_f32 (_mm_add_ss (pairs, _mm_shuffle_ps (pairs, pairs, 1)));
#else
    alignas (16) float lanes[4];
    x.store (lanes);
    return (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
#endif
}

// The loop's value fraction / 2^32 of a sample past window[before], from the
// taps samples of window. A fraction of 0 gives window[before] exactly.
template <int Taps>
inline float readBetween (const float* window, uint32_t fraction, const WheelReadKernel<Taps>& kernel) noexcept
{
    using simd::Float4;
    constexpr int lowBits = WheelReadKernel<Taps>::fractionBits - WheelReadKernel<Taps>::phaseBits;
    const uint32_t phase = fraction >> lowBits;
    const auto between
        = Float4::set1 (static_cast<float> (fraction & ((1u << lowBits) - 1u)) * (1.0f / (1u << lowBits)));
    const float* weight = kernel.weight[phase];
    const float* slope = kernel.slope[phase];
    Float4 sum = (Float4::load (weight) + between * Float4::load (slope)) * Float4::loadUnaligned (window);

    for (int k = 4; k < Taps; k += 4)
        sum = sum
            + (Float4::load (weight + k) + between * Float4::load (slope + k)) * Float4::loadUnaligned (window + k);

    return sumOfLanes (sum);
}

// Four reads at once into out, each exactly as readBetween gives it.
template <int Taps>
inline void readBetween4 (
    const float* const* window, const uint32_t* fraction, const WheelReadKernel<Taps>& kernel, float* out) noexcept
{
#if QUARBELL_SIMD_SSE2
    using simd::Float4;
    constexpr int lowBits = WheelReadKernel<Taps>::fractionBits - WheelReadKernel<Taps>::phaseBits;
    __m128 lanes[4];

    for (int m = 0; m < 4; ++m)
    {
        const uint32_t phase = fraction[m] >> lowBits;
        const auto between
            = Float4::set1 (static_cast<float> (fraction[m] & ((1u << lowBits) - 1u)) * (1.0f / (1u << lowBits)));
        const float* weight = kernel.weight[phase];
        const float* slope = kernel.slope[phase];
        Float4 sum = (Float4::load (weight) + between * Float4::load (slope)) * Float4::loadUnaligned (window[m]);

        for (int k = 4; k < Taps; k += 4)
            sum = sum
                + (Float4::load (weight + k) + between * Float4::load (slope + k))
                    * Float4::loadUnaligned (window[m] + k);

        lanes[m] = sum.v;
    }

    // Lane k of every read side by side, then (0 + 2) + (1 + 3) as sumOfLanes.
    _MM_TRANSPOSE4_PS (lanes[0], lanes[1], lanes[2], lanes[3]);
    _mm_storeu_ps (out, _mm_add_ps (_mm_add_ps (lanes[0], lanes[2]), _mm_add_ps (lanes[1], lanes[3])));
#else
    for (int m = 0; m < 4; ++m)
        out[m] = readBetween (window[m], fraction[m], kernel);
#endif
}

} // namespace quarbell
