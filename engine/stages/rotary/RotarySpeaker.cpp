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

// One step of path offset, and the sweep of the bass tap: 1.2 ms.
constexpr double unitSeconds = 0.0012;
constexpr float pathUnitSeconds = (float) unitSeconds;
constexpr double bassUnitSeconds = unitSeconds;

// The longest horn path: the largest offset (1.7) plus a whole unit of sweep
// fits in four units, and the interpolation reads one sample more.
constexpr double rotorReachUnits = 4.0;
constexpr double interpolationSamples = 1.0;

// The right channel is heard 0.1 ms (rounded up to whole samples) later
// than the left one.
constexpr double rightDelaySeconds = 0.0001;

// The right pick-up hears each direction through the path a quarter turn on.
constexpr int quarterTurnPaths = numRotorPaths / 4;

// (1 + x) * half maps a cosine or sine in -1 ... 1 to 0 ... 1.
constexpr double half = 0.5;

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

// The constants of the twelve paths as each pick-up hears them: the left one
// through path k, the right one through the path a quarter turn on.
struct HornPaths
{
    HornPaths (const float* pathGain, float rate) noexcept
        : tapRate (rate)
    {
        for (int k = 0; k < numRotorPaths; ++k)
        {
            const int j = (k + quarterTurnPaths) % numRotorPaths;
            offsetLeft[k] = rotorPathOffset[k];
            offsetRight[k] = rotorPathOffset[j];
            gainLeft[k] = pathGain[k];
            gainRight[k] = pathGain[j];
        }
    }

    float tapRate;
    float offsetLeft[numRotorPaths], offsetRight[numRotorPaths];
    float gainLeft[numRotorPaths], gainRight[numRotorPaths];
};

namespace lanes4
{
struct Lanes
{
    using F = simd::Float4;
    using D = simd::Double2;
    static constexpr int width = 4;
    static F toFloat (D lo, D hi) noexcept { return D::toFloat4 (lo, hi); }
};
#include "simd/HornPaths.inc"
} // namespace lanes4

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
struct Lanes
{
    using F = simd::Float8;
    using D = simd::Double4;
    static constexpr int width = 8;
    static F toFloat (D lo, D hi) noexcept { return D::toFloat8 (lo, hi); }
};
#include "simd/HornPaths.inc"

void hornPaths8 (const HornPaths& paths, const float* line, const double* sinTheta, const double* cosTheta,
    int numSamples, float* left, float* right) noexcept
{
    hornPathsOf (paths, line, sinTheta, cosTheta, numSamples, left, right);
}
} // namespace lanes8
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
    return (int) (unitSeconds * geometryRate (sampleRate) * rotorReachUnits + interpolationSamples);
}

int RotarySpeaker::outputHistory (int sampleRate) noexcept
{
    return (int) (1.0 + rightDelaySeconds * geometryRate (sampleRate));
}

void RotarySpeaker::process (Frame left, Frame right, const RotarySpeakerSettings& settings) noexcept
{
    float* channel0 = left.samples;
    float* channel1 = right.samples;
    const int numSamples = left.numSamples;

    for (int done = 0; done < numSamples; done += maxBlockSize)
    {
        const int n = std::min (maxBlockSize, numSamples - done);

        if (settings.on)
            processOn (channel0 + done, channel1 + done, n, settings.fast, settings.hornBassMix);
        else
            processBypass (channel0 + done, channel1 + done, n);
    }
}

void RotarySpeaker::processBypass (float* channel0, float* channel1, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        channel0[i] *= bypassGain;

    updateLine (rightLine, rightLineEnd, outputHistory (sampleRate), channel0, numSamples);
    std::memcpy (channel1, rightLine, sizeof (float) * (size_t) numSamples);
}

void RotarySpeaker::processOn (float* channel0, float* channel1, int numSamples, bool fast, float hornBassMix) noexcept
{
    filterIntoLines (channel0, numSamples);

    for (int from = 0; from < numSamples; from += rotorChunk)
    {
        const int n = std::min (rotorChunk, numSamples - from);
        turnRotors (n, fast);
        readHornPaths (from, n);
        readBassRotor (from, n);
    }

    mixOutputs (channel0, channel1, numSamples, hornBassMix);
}

void RotarySpeaker::filterIntoLines (const float* input, int numSamples) noexcept
{
    std::memcpy (hornWork, input, sizeof (float) * (size_t) numSamples);
    std::memcpy (bassWork, input, sizeof (float) * (size_t) numSamples);

    hornFilter.SosApplyThen (hornHighPass, { hornWork, numSamples, sampleRate });
    bassFilter.SosApply ({ bassWork, numSamples, sampleRate });

    const int history = rotorHistory (sampleRate);
    updateLine (hornLine, hornLineEnd, history, hornWork, numSamples);
    updateLine (bassLine, bassLineEnd, history, bassWork, numSamples);
}

void RotarySpeaker::turnRotors (int numSamples, bool fast) noexcept
{
    const int rate = std::max (sampleRate, 1);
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

        hornTheta[i] = twoPi * horn;
        bassTheta[i] = twoPi * bass;
    }

    rotorSpeed = speed;
    hornAngle = horn;
    bassAngle = bass;

    simd::sinesAndCosines (hornTheta, hornSin, hornCos, numSamples);
    simd::sines (bassTheta, bassSin, numSamples);

    // The lanes past the chunk's end read from a horn facing the first path.
    std::fill (hornSin + numSamples, hornSin + numSamples + laneRoom, 0.0);
    std::fill (hornCos + numSamples, hornCos + numSamples + laneRoom, 1.0);
}

void RotarySpeaker::readHornPaths (int from, int numSamples) noexcept
{
    const HornPaths paths (pathGain, (float) geometryRate (sampleRate));

    // The outputs overwrite the filtered horn signal, which is in the line by now.
#if QUARBELL_SIMD_AVX2
    if (simd::haveAvx2 ())
    {
        lanes8::hornPaths8 (paths, hornLine + from, hornSin, hornCos, numSamples, hornWork + from, rightWork + from);
        return;
    }
#endif
    lanes4::hornPathsOf (paths, hornLine + from, hornSin, hornCos, numSamples, hornWork + from, rightWork + from);
}

void RotarySpeaker::readBassRotor (int from, int numSamples) noexcept
{
    const double tapRate = (double) (float) geometryRate (sampleRate);
    const float* line = bassLine + from;

    for (int i = 0; i < numSamples; ++i)
    {
        // The bass mouth sweeps its tap over one unit, a sine of its angle.
        const double p = (1.0 - bassSin[i]) * half * bassUnitSeconds * tapRate;
        const int q = (int) p;
        const float x0 = line[i + q];
        const float x1 = line[i + q + 1];
        bassWork[from + i] = x0 + (x1 - x0) * (float) (p - (double) q);
    }
}

void RotarySpeaker::mixOutputs (float* channel0, float* channel1, int numSamples, float hornBassMix) noexcept
{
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
