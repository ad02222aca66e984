#include "stages/filter/Sos.h"

#include <cmath>
#include <cstddef>

#include "simd/Simd.h"

namespace quarbell
{

namespace
{
// Clears state values too small to matter (the size at which (v + 1) - 1
// would vanish), so no denormal builds up in the recursion. Larger values
// keep full float precision: rounding the state to a fixed grid next to 1
// leaves a dead band in which the narrow low-frequency poles hold a
// constant offset for ever (about 2e-3 at the output of the 30 Hz low cut)
// instead of decaying.
constexpr float stateFlushLimit = 0x1p-25f;

inline float flushTinyState (float v) noexcept
{
    return std::abs (v) <= stateFlushLimit ? 0.0f : v;
}

// One section over a whole block, one sample after the other.
void runSection (float* data, int n, const float* c, float& z1, float& z2) noexcept
{
    const float b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[4], a2 = c[5];
    float s1 = z1, s2 = z2;

    for (int j = 0; j < n; ++j)
    {
        const float x = data[j];
        float y = b0 * x + s1;

        if (std::abs ((double) y) < 1e-10)
            y = 0.0f;

        const float next1 = (b1 * x + s2) - a1 * y;
        const float next2 = b2 * x - a2 * y;
        s1 = flushTinyState (next1);
        s2 = flushTinyState (next2);
        data[j] = y;
    }

    z1 = s1;
    z2 = s2;
}

// The float comparison equivalent to |y| < 1e-10 made in double: 1e-10 is no
// float, so |y| lies below it exactly when it lies below the next float up.
float outputFlushLimit () noexcept
{
    float limit = (float) 1e-10;

    if ((double) limit < 1e-10)
        limit = std::nextafter (limit, 1.0f);

    return limit;
}

const float outputLimit = outputFlushLimit ();

// A chain of cascades as one list of sections: where each section's
// coefficients (b0 b1 b2 a0 a1 a2) and state are, and the gain its input is
// scaled by first (the overall gain of the cascade before it, else 1).
struct SectionList
{
    static constexpr int capacity = 2 * Sos::maxSections;

    const float* coefficients[capacity];
    float* z1[capacity];
    float* z2[capacity];
    float inputGain[capacity];
    int count = 0;
};

// A cascade's overall gain, which it applies to its output when not 1.
inline float overallGain (const float* gains, int sectionCount) noexcept
{
    return gains == nullptr ? 1.0f : gains[sectionCount];
}

inline void scaleBlock (float* data, int n, float gain) noexcept
{
    if (gain != 1.0f)
        for (int j = 0; j < n; ++j)
            data[j] *= gain;
}

#if QUARBELL_SIMD_SSE2 || QUARBELL_SIMD_NEON
namespace lanes4
{
using simd::Float4;
#include "simd/Wavefront.inc"
} // namespace lanes4
#endif

#if QUARBELL_SIMD_AVX2
QUARBELL_BEGIN_AVX2
} // namespace
} // namespace quarbell

#include "simd/Avx2.h"

namespace quarbell
{
namespace
{
namespace lanes8
{
using simd::Float8;
#include "simd/Wavefront.inc"

void runCascade8 (float* data, int n, const SectionList& list) noexcept
{
    runCascade<Float8> (data, n, list);
}
} // namespace lanes8
QUARBELL_END_AVX2
#endif

} // namespace

void Sos::bind (const SosSet& set) noexcept
{
    coefficients = set.coefficients;
    gains = set.gains;
    sectionCount = set.sectionCount;
    reset ();
}

void Sos::reset () noexcept
{
    for (int i = 0; i < maxSections; ++i)
        z1[i] = z2[i] = 0.0f;
}

void Sos::SosApply (Frame frame) noexcept
{
    Sos* const chain[1] { this };
    applyChain (chain, 1, frame);
}

void Sos::SosApplyThen (Sos& next, Frame frame) noexcept
{
    Sos* const chain[2] { this, &next };
    applyChain (chain, 2, frame);
}

void Sos::applyChain (Sos* const* chain, int count, Frame frame) noexcept
{
    float* data = frame.samples;
    const int n = frame.numSamples;
    SectionList list;
    float gainBefore = 1.0f;

    // At most two cascades of maxSections each: the list holds them.
    for (int c = 0; c < count; ++c)
    {
        Sos& sos = *chain[c];

        for (int s = 0; s < sos.sectionCount; ++s)
        {
            list.coefficients[list.count] = sos.coefficients + 6 * s;
            list.z1[list.count] = sos.z1 + s;
            list.z2[list.count] = sos.z2 + s;
            list.inputGain[list.count] = s == 0 ? gainBefore : 1.0f;
            ++list.count;
        }

        // An empty cascade still applies its gain.
        const float gain = overallGain (sos.gains, sos.sectionCount);
        gainBefore = sos.sectionCount == 0 ? gainBefore * gain : gain;
    }

    if (n > 0 && list.count > 0)
    {
        if (list.count == 1)
        {
            scaleBlock (data, n, list.inputGain[0]);
            runSection (data, n, list.coefficients[0], *list.z1[0], *list.z2[0]);
        }
#if QUARBELL_SIMD_AVX2
        else if (list.count > 4 && simd::haveAvx2 ())
        {
            lanes8::runCascade8 (data, n, list);
        }
#endif
        else
        {
#if QUARBELL_SIMD_SSE2 || QUARBELL_SIMD_NEON
            lanes4::runCascade<simd::Float4> (data, n, list);
#else
            for (int s = 0; s < list.count; ++s)
            {
                scaleBlock (data, n, list.inputGain[s]);
                runSection (data, n, list.coefficients[s], *list.z1[s], *list.z2[s]);
            }
#endif
        }
    }

    if (n > 0)
        scaleBlock (data, n, gainBefore);
}

} // namespace quarbell
