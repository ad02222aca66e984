#include "stages/rotary/RotarySpeaker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "simd/Simd.h"

namespace quarbell
{

namespace
{
// 2 pi rounded to float, as the angle has always been scaled.
constexpr double twoPi = 6.2831854820251465;

// One path step of offset: 1.2 ms.
constexpr float pathUnitSeconds = 0.0012f;
constexpr double bassUnitSeconds = 0.0012;

// Moves the newest `history` samples to the front and appends the block, so
// entry i + p holds the input from history - p samples before sample i.
// The newest samples are taken from where the last block really ended, so
// blocks of changing size keep a seamless history; history that was never
// kept (a rate change to longer lines) reads as silence.
inline void updateLine (float* line, int32_t& lineEnd, int history, const float* block, int numSamples) noexcept
{
    if (lineEnd >= history)
    {
        std::memmove (line, line + (lineEnd - history), sizeof (float) * (size_t) history);
    }
    else
    {
        std::memmove (line + (history - lineEnd), line, sizeof (float) * (size_t) lineEnd);
        std::fill (line, line + (history - lineEnd), 0.0f);
    }

    std::memcpy (line + history, block, sizeof (float) * (size_t) numSamples);
    lineEnd = history + numSamples;
}

inline float readTap (const float* line, int i, float p) noexcept
{
    const int q = (int) p;
    const float x0 = line[i + q];
    const float x1 = line[i + q + 1];
    return x0 + (x1 - x0) * (p - (float) q);
}
#if QUARBELL_SIMD_SSE2 || QUARBELL_SIMD_NEON
#define QUARBELL_ROTARY_LANES 1
using simd::Double2;
using simd::Float4;

// The twelve paths four at a time. Each path value, tap position and tap is
// the scalar formula lane by lane; only the two sums over the paths are added
// one path after the other, in path order, as they must be.
struct PathLanes
{
    PathLanes (const float* pathGain, float tapRate) noexcept
        : rate (Float4::set1 (tapRate))
        , rateValue (tapRate)
    {
        for (int k = 0; k < numRotorPaths; ++k)
        {
            const int j = (k + 3) % numRotorPaths;
            lanes[0][k] = rotorPathOffset[k];
            lanes[1][k] = rotorPathOffset[j];
            lanes[2][k] = pathGain[k];
            lanes[3][k] = pathGain[j];
        }

        for (int v = 0; v < 3; ++v)
        {
            offsetLeft[v] = Float4::load (lanes[0] + 4 * v);
            offsetRight[v] = Float4::load (lanes[1] + 4 * v);
            gainLeft[v] = Float4::load (lanes[2] + 4 * v);
            gainRight[v] = Float4::load (lanes[3] + 4 * v);
        }
    }

    // Four interpolated taps of line around sample i at positions p.
    static Float4 readTaps (const float* line, int i, Float4 p) noexcept
    {
        alignas (16) int32_t index[4];
        Float4 fraction = Float4::zero ();
        Float4::truncate (p, index, fraction);
        const float* a = line + i + index[0];
        const float* b = line + i + index[1];
        const float* c = line + i + index[2];
        const float* d = line + i + index[3];
        const Float4 x0 = Float4::lanesOf (a[0], b[0], c[0], d[0]);
        const Float4 x1 = Float4::lanesOf (a[1], b[1], c[1], d[1]);
        return x0 + (x1 - x0) * fraction;
    }

    // Paths 4v ... 4v + 3.
    void tapsOfFour (int v, Float4 m, const float* line, int i, float* leftTerms, float* rightTerms) const noexcept
    {
        const Float4 unit = Float4::set1 (pathUnitSeconds);
        const Float4 w = m * m;
        const Float4 pLeft = ((offsetLeft[v] + m) * unit) * rate;
        const Float4 pRight = ((offsetRight[v] + m) * unit) * rate;
        ((readTaps (line, i, pLeft) * w) * gainLeft[v]).store (leftTerms + 4 * v);
        ((readTaps (line, i, pRight) * w) * gainRight[v]).store (rightTerms + 4 * v);
    }

    // How squarely the horn faces paths 4v ... 4v + 3, from 0 to 1.
    static Float4 facing (int v, Double2 s, Double2 c) noexcept
    {
        const Double2 one = Double2::set1 (1.0), half = Double2::set1 (0.5);
        const Double2 f0
            = s * Double2::loadUnaligned (rotorPathCos + 4 * v) + c * Double2::loadUnaligned (rotorPathSin + 4 * v);
        const Double2 f1 = s * Double2::loadUnaligned (rotorPathCos + 4 * v + 2)
            + c * Double2::loadUnaligned (rotorPathSin + 4 * v + 2);
        return Double2::toFloat4 ((one + f0) * half, (one + f1) * half);
    }

    void taps (const float* line, int i, double sinTheta, double cosTheta, float& left, float& right) const noexcept
    {
        const Double2 s = Double2::set1 (sinTheta), c = Double2::set1 (cosTheta);
        alignas (16) float leftTerms[numRotorPaths], rightTerms[numRotorPaths];

        for (int v = 0; v < 3; ++v)
            tapsOfFour (v, facing (v, s, c), line, i, leftTerms, rightTerms);

        for (int k = 0; k < numRotorPaths; ++k)
        {
            left += leftTerms[k];
            right += rightTerms[k];
        }
    }

    Float4 rate;
    Float4 offsetLeft[3], offsetRight[3], gainLeft[3], gainRight[3];
    float rateValue;
    alignas (32) float lanes[4][numRotorPaths]; // left and right offsets, left and right gains
};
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
using simd::Double4;
using simd::Float8;

// Paths 0 ... 7 eight lanes wide with gathered taps, paths 8 ... 11 four wide;
// the same arithmetic lane by lane, and the sums again in path order.
void wideTaps (
    const PathLanes& p, const float* line, int i, double sinTheta, double cosTheta, float& left, float& right) noexcept
{
    const Double4 s = Double4::set1 (sinTheta), c = Double4::set1 (cosTheta);
    const Double4 one = Double4::set1 (1.0), half = Double4::set1 (0.5);
    Double4 m[3];

    for (int v = 0; v < 3; ++v)
    {
        const Double4 facing
            = s * Double4::loadUnaligned (rotorPathCos + 4 * v) + c * Double4::loadUnaligned (rotorPathSin + 4 * v);
        m[v] = (one + facing) * half;
    }

    alignas (32) float leftTerms[numRotorPaths], rightTerms[numRotorPaths];

    {
        const Float8 mm = Double4::toFloat8 (m[0], m[1]);
        const Float8 w = mm * mm;
        const Float8 unit = Float8::set1 (pathUnitSeconds), rate = Float8::set1 (p.rateValue);

        for (int side = 0; side < 2; ++side)
        {
            const Float8 position = ((Float8::loadUnaligned (p.lanes[side]) + mm) * unit) * rate;
            const Float8 tap = Float8::interpolatedTaps (line + i, position);
            ((tap * w) * Float8::loadUnaligned (p.lanes[2 + side])).store (side == 0 ? leftTerms : rightTerms);
        }
    }

    p.tapsOfFour (2, Double4::toFloat4 (m[2]), line, i, leftTerms, rightTerms);

    for (int k = 0; k < numRotorPaths; ++k)
    {
        left += leftTerms[k];
        right += rightTerms[k];
    }
}
QUARBELL_END_AVX2
#endif
} // namespace

RotarySpeaker::RotarySpeaker () noexcept
{
    std::copy (std::begin (rotorPathGain), std::end (rotorPathGain), pathGain);
}

void RotarySpeaker::prepare (double newSampleRate, int) noexcept
{
    sampleRate = static_cast<int> (newSampleRate);
    rateSets.design (sampleRate);
    useFilterSets (rateSets.get (FilterFamily::horn), rateSets.get (FilterFamily::hornHighPass),
        rateSets.get (FilterFamily::bass));
}

void RotarySpeaker::reset () noexcept
{
    rotorSpeed = startSpeed;
    hornAngle = 0.0;
    bassAngle = 0.0;
    hornFilter.reset ();
    hornHighPass.reset ();
    bassFilter.reset ();

    for (float* line : { hornLine, bassLine, rightLine })
        std::fill (line, line + lineSize, 0.0f);

    hornLineEnd = bassLineEnd = rightLineEnd = 0;
}

void RotarySpeaker::useFilterSets (const SosSet& horn, const SosSet& hornHp, const SosSet& bass) noexcept
{
    hornFilter.bind (horn);
    hornHighPass.bind (hornHp);
    bassFilter.bind (bass);
}

int RotarySpeaker::geometryRate (int sampleRate) noexcept
{
    return std::clamp (sampleRate, 1, maxGeometryRate);
}

int RotarySpeaker::rotorHistory (int sampleRate) noexcept
{
    return (int) (0.0012 * geometryRate (sampleRate) * 4.0 + 1.0);
}

int RotarySpeaker::outputHistory (int sampleRate) noexcept
{
    return (int) (1.0 + 0.0001 * geometryRate (sampleRate));
}

void RotarySpeaker::process (Frame left, Frame right, const RotarySpeakerSettings& settings) noexcept
{
    float* channel0 = left.samples;
    float* channel1 = right.samples;
    const int numSamples = left.numSamples;
    const bool on = settings.on;
    const bool fast = settings.fast;
    const float hornBassMix = settings.hornBassMix;

    for (int done = 0; done < numSamples; done += maxBlockSize)
    {
        const int n = std::min (maxBlockSize, numSamples - done);

        if (on)
            processOn (channel0 + done, channel1 + done, n, sampleRate, fast, hornBassMix);
        else
            processBypass (channel0 + done, channel1 + done, n, sampleRate);
    }
}

void RotarySpeaker::processBypass (float* channel0, float* channel1, int numSamples, int sampleRate) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        channel0[i] *= bypassGain;

    updateLine (rightLine, rightLineEnd, outputHistory (sampleRate), channel0, numSamples);
    std::memcpy (channel1, rightLine, sizeof (float) * (size_t) numSamples);
}

void RotarySpeaker::processOn (
    float* channel0, float* channel1, int numSamples, int sampleRate, bool fast, float hornBassMix) noexcept
{
    const int rate = std::max (sampleRate, 1);
    const float tapRate = (float) geometryRate (sampleRate);
    const int history = rotorHistory (sampleRate);

    std::memcpy (hornWork, channel0, sizeof (float) * (size_t) numSamples);
    std::memcpy (bassWork, channel0, sizeof (float) * (size_t) numSamples);

    hornFilter.SosApply ({ hornWork, numSamples, sampleRate });
    hornHighPass.SosApply ({ hornWork, numSamples, sampleRate });
    bassFilter.SosApply ({ bassWork, numSamples, sampleRate });

    updateLine (hornLine, hornLineEnd, history, hornWork, numSamples);
    updateLine (bassLine, bassLineEnd, history, bassWork, numSamples);

#if QUARBELL_ROTARY_LANES
    const PathLanes paths (pathGain, tapRate);
#endif

    const float speedStep = acceleration / (float) rate;
    float speed = rotorSpeed;
    double horn = hornAngle;
    double bass = bassAngle;

    for (int i = 0; i < numSamples; ++i)
    {
        // The last step may overshoot the target by less than one step.
        if (fast)
        {
            if ((double) speed < fastSpeed)
                speed += speedStep;
        }
        else if ((double) speed > slowSpeed)
        {
            speed -= speedStep;
        }

        const float advance = speed / (float) rate;
        horn += advance;
        bass += bassRatio * advance;

        const double theta = twoPi * horn;
        const double sinTheta = std::sin (theta);
        const double cosTheta = std::cos (theta);

        float left = 0.0f;
        float right = 0.0f;

#if QUARBELL_ROTARY_LANES
#if QUARBELL_SIMD_AVX2
        if (simd::haveAvx2 ())
            wideTaps (paths, hornLine, i, sinTheta, cosTheta, left, right);
        else
#endif
            paths.taps (hornLine, i, sinTheta, cosTheta, left, right);
#else
        for (int k = 0; k < numRotorPaths; ++k)
        {
            // How squarely the horn faces direction k, from 0 to 1.
            const double facing = sinTheta * rotorPathCos[k] + cosTheta * rotorPathSin[k];
            const float m = (float) ((1.0 + facing) * 0.5);
            const float w = m * m;

            const float pLeft = (rotorPathOffset[k] + m) * pathUnitSeconds * tapRate;
            left += readTap (hornLine, i, pLeft) * w * pathGain[k];

            // The right pick-up hears direction k through the path a quarter turn on.
            const int j = (k + 3) % numRotorPaths;
            const float pRight = (rotorPathOffset[j] + m) * pathUnitSeconds * tapRate;
            right += readTap (hornLine, i, pRight) * w * pathGain[j];
        }
#endif
        hornWork[i] = left;
        rightWork[i] = right;

        const double pBass = (1.0 - std::sin (twoPi * bass)) * 0.5 * bassUnitSeconds * (double) tapRate;
        const int q = (int) pBass;
        const float x0 = bassLine[i + q];
        const float x1 = bassLine[i + q + 1];
        bassWork[i] = x0 + (x1 - x0) * (float) (pBass - (double) q);
    }

    rotorSpeed = speed;
    hornAngle = horn;
    bassAngle = bass;

    updateLine (rightLine, rightLineEnd, outputHistory (sampleRate), rightWork, numSamples);

    const float h = hornBassMix;
    const float bassShare = 1.0f - h;

    for (int i = 0; i < numSamples; ++i)
    {
        channel0[i] = (float) (outputGain * (double) (h * hornWork[i] + bassShare * bassWork[i]));
        channel1[i] = (float) (outputGain * (double) (h * rightLine[i] + bassShare * bassWork[i]));
    }
}

} // namespace quarbell
