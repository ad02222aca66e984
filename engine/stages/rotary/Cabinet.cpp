/*
 * Switches the cabinet between the Classic and Studio rotary models: only the settled model runs,
 * and both run only during a crossfade. fadePosition is the shared state. prepare and reset snap
 * it to the nearer end. process uses it, together with the requested model, to choose between one
 * model taking the rest of the block and a fade piece of at most pieceSize samples, which
 * crossfade advances sample by sample.
 */
#include "stages/rotary/Cabinet.h"

#include <algorithm>
#include <cmath>

namespace quarbell
{

void Cabinet::prepare (double sampleRate, int maxBlockSize) noexcept
{
    sampleRateHz = static_cast<int32_t> (sampleRate);
    classic.prepare (sampleRate, maxBlockSize);
    studio.prepare (sampleRate, maxBlockSize);
    // A fade under way ends at once, on the side it was nearer.
    const bool studioSide = 2 * fadePosition >= fadeLength;
    // Five milliseconds at the rate clamped to Studio's range: 240 samples at 48000 Hz, 480 at
    // 96000 Hz.
    const double fadeRate
        = std::clamp (sampleRate, (double) StudioRotary::minSampleRate, (double) StudioRotary::maxSampleRate);
    fadeLength = std::max (1, (int) std::lround (fadeRate * crossfadeSeconds));
    fadePosition = studioSide ? fadeLength : 0;
}

void Cabinet::reset () noexcept
{
    classic.reset ();
    studio.reset ();
    // As in prepare, a fade under way snaps to the nearer side: with a fadeLength of 240, a
    // position of 120 lands on Studio and 119 on Classic.
    fadePosition = 2 * fadePosition >= fadeLength ? fadeLength : 0;
}

void Cabinet::processClassic (float* channel0, float* channel1, int n, const CabinetSettings& settings) noexcept
{
    RotarySpeakerSettings s;
    s.on = settings.on;
    s.fast = settings.fast;
    s.hornBassMix = settings.hornBassMix;
    classic.process ({ channel0, n, sampleRateHz }, { channel1, n, sampleRateHz }, s);
}

void Cabinet::processStudio (float* channel0, float* channel1, int n, const CabinetSettings& settings) noexcept
{
    StudioRotarySettings s;
    s.fast = settings.fast;
    s.stop = settings.stop;
    s.hornBassMix = settings.hornBassMix;
    s.micAngleDegrees = settings.micAngleDegrees;
    studio.process ({ channel0, n, sampleRateHz }, { channel1, n, sampleRateHz }, s);
}

void Cabinet::process (Frame left, Frame right, const CabinetSettings& settings) noexcept
{
    float* channel0 = left.samples;
    float* channel1 = right.samples;
    const int numSamples = left.numSamples;
    // Off always ends on the Classic model, whose bypass gives the output, so a Studio cabinet
    // that is switched off fades over to it.
    const bool toStudio = settings.studio && settings.on;

    for (int done = 0; done < numSamples;)
    {
        float* left = channel0 + done;
        float* right = channel1 + done;
        const int remaining = numSamples - done;

        if (fadePosition == 0 && !toStudio)
        {
            processClassic (left, right, remaining, settings);
            return;
        }

        if (fadePosition == fadeLength && toStudio)
        {
            processStudio (left, right, remaining, settings);
            return;
        }

        // A fade that starts from a settled state brings in a model that has
        // not run since: it starts clean rather than from stale lines.
        if (fadePosition == 0)
            studio.reset ();
        else if (fadePosition == fadeLength)
            classic.reset ();

        // Only the samples of the fade itself run both models.
        const int fadeLeft = toStudio ? fadeLength - fadePosition : fadePosition;
        // Example: a fade from 0 towards Studio with a length of 240 in a 1000-sample block runs
        // one 240-sample piece, then Studio alone takes the other 760.
        const int n = std::min ({ remaining, fadeLeft, pieceSize });
        crossfade (left, right, n, settings, toStudio);
        done += n;
    }
}

void Cabinet::crossfade (
    float* channel0, float* channel1, int n, const CabinetSettings& settings, bool toStudio) noexcept
{
    // Copied first, because the Classic model overwrites channel0 in place.
    std::copy (channel0, channel0 + n, studioLeft);
    processStudio (studioLeft, studioRight, n, settings);
    processClassic (channel0, channel1, n, settings);

    for (int i = 0; i < n; ++i)
    {
        // The position moves before the gain is taken, so the fade's last sample has g of exactly
        // 1 or 0.
        fadePosition += toStudio ? 1 : -1;
        const float g = (float) fadePosition / (float) fadeLength;
        channel0[i] = channel0[i] + g * (studioLeft[i] - channel0[i]);
        channel1[i] = channel1[i] + g * (studioRight[i] - channel1[i]);
    }
}

} // namespace quarbell
