#include "stages/scanner/VibratoChorus.h"

#include "simd/Simd.h"
#include "stages/scanner/VibratoTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace quarbell
{

VibratoSetting vibratoSetting (float vcMode) noexcept
{
    // The comparison also rejects NaN; ties round away from zero, like lround.
    if (!(vcMode > -0.5f && vcMode < 5.5f))
        return {};

    const auto position = (int) std::lround (vcMode);
    return { vibratoDepthTable[position], vibratoMixTable[position] };
}

void VibratoChorus::prepare (double newSampleRate, int) noexcept
{
    sampleRate = newSampleRate;
}

void VibratoChorus::reset () noexcept
{
    std::fill (std::begin (buffer), std::end (buffer), 0.0f);
    end = historySize;
    oscillatorPhase = 0.0f;
}

void VibratoChorus::setPhase (float cycles) noexcept
{
    oscillatorPhase = cycles - std::floor (cycles);

    if (!(oscillatorPhase >= 0.0f && oscillatorPhase < 1.0f))
        oscillatorPhase = 0.0f;
}

void VibratoChorus::Apply (Frame frame, const VibratoSetting& setting) noexcept
{
    const float mix = setting.mix;
    const float depth = setting.depth;

    if (frame.samples == nullptr || !(sampleRate > 0.0))
        return;

    // The history always holds the true previous input, so pieces of a long
    // block give the same result as the whole block.
    for (int done = 0; done < frame.numSamples; done += maxBlockSize)
        applyBlock (frame.samples + done, std::min (maxBlockSize, frame.numSamples - done), mix, depth);
}

namespace
{
constexpr double half = 0.5;

constexpr double deepestPositionSeconds
    = *std::max_element (std::begin (vibratoDepthTable), std::end (vibratoDepthTable));
} // namespace

void VibratoChorus::applyBlock (float* data, int numSamples, float mix, float depth) noexcept
{
    const float limitedDepth = depth > 0.0f ? std::min (depthLimit, depth) : 0.0f;
    const double sweep = std::min ((double) limitedDepth * sampleRate, (double) maxSweepSamples);
    const int needed = (int) sweep + 1;

    // The line keeps at least the history of the deepest scanner position,
    // so a change of position reads the input it needs, wherever the host's
    // blocks ended; reads skip what this sweep does not reach.
    const int keep
        = std::max (needed, (int) std::min (deepestPositionSeconds * sampleRate, (double) maxSweepSamples) + 1);
    const int skip = keep - needed;

    // Bring the newest `keep` input samples to the front. Moving from the end
    // of what was written (not from index N) keeps the delays right when the
    // block size or the sweep changes between calls.
    const int from = end - keep;

    if (from >= 0)
    {
        std::memmove (buffer, buffer + from, sizeof (float) * (size_t) keep);
    }
    else
    {
        // A sweep deeper than any position grew by more than the last block:
        // older input is gone, so the missing front counts as silence.
        std::memmove (buffer - from, buffer, sizeof (float) * (size_t) end);
        std::fill (buffer, buffer - from, 0.0f);
    }

    std::memcpy (buffer + keep, data, sizeof (float) * (size_t) numSamples);
    end = keep + numSamples;
    const float* line = buffer + skip;

    for (int start = 0; start < numSamples; start += sweepChunk)
    {
        const int n = std::min (sweepChunk, numSamples - start);
        advanceOscillator (n);
        sweepTaps (data + start, line + start, n, mix, sweep);
    }
}

void VibratoChorus::advanceOscillator (int numSamples) noexcept
{
    const auto increment = (float) (rateHz / sampleRate);

    for (int j = 0; j < numSamples; ++j)
    {
        oscillatorPhase = oscillatorPhase + increment;

        // Wrapping keeps the float phase fine-grained however long it runs.
        if (oscillatorPhase >= 1.0f)
            oscillatorPhase -= std::floor (oscillatorPhase);

        oscillatorAngle[j] = twoPi * (double) oscillatorPhase;
    }

    simd::sines (oscillatorAngle, oscillatorSine, numSamples);
}

void VibratoChorus::sweepTaps (float* data, const float* line, int numSamples, float mix, double sweep) const noexcept
{
    const float dryShare = 1.0f - mix;

    for (int j = 0; j < numSamples; ++j)
    {
        // The read position swings over the whole sweep: (sin + 1) / 2 of it.
        const double e = (oscillatorSine[j] * half + half) * sweep;
        const int f = (int) e;
        const double h0 = line[j + f];
        const double h1 = line[j + f + 1];
        const auto wet = (float) (h0 + (h1 - h0) * (e - f));
        data[j] = wet * mix + data[j] * dryShare;
    }
}

} // namespace quarbell
