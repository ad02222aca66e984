/*
 * Runs a mono reverb in place: four feedback combs all hear the dry block and their scaled outputs
 * are summed into it, then three all-passes in series each add their own scaled output.
 * Reverb::process works out every unit's timing from the settings on each call. Each unit runs in
 * pieces of at most one loop block: it fetches its feedback from a ReverbEcho one loop block back,
 * writes the new input into its ReverbLine, and reads its delayed output from the history before
 * that input. Lines and echoes keep their contents between calls until a clear().
 */
#include "stages/reverb/Reverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace quarbell
{

namespace
{
struct UnitConstants
{
    int delayNumber;
    float gain;
};

// Delay numbers are scaled by roomTime / 1618, gains by attenuation / 0.828.
constexpr UnitConstants combConstants[Reverb::numCombs] { { 1116, 0.805f }, { 1356, 0.827f }, { 1422, 0.783f },
    { 1617, 0.764f } };
constexpr UnitConstants allPassConstants[Reverb::numAllPasses] { { 225, 0.7f }, { 341, 0.7f }, { 441, 0.7f } };

// Room time per whole roomSize step: 25 steps give 0.0735 s, and from 103 steps on the product
// passes 0.3 s and is capped there.
constexpr double roomTimePerStep = 0.00294;
// Every unit's output is added at 0.125 of the mix: a mix of 0.21 gives a wet scale of 0.02625.
constexpr float wetScalePerUnit = 0.25f * 0.5f;

} // namespace

// Called once per piece, before write. It returns where the piece's delayed output starts. If the
// history now reaches further back than the last piece kept, it zeroes that older stretch, so a
// grown room starts from silence rather than from stale ring contents.
int32_t ReverbLine::begin (int history, int loopBlock) noexcept
{
    int32_t start = writePos - history;

    if (start < 0)
        start += ReverbLimits::lineSize;

    // History that a linear line would not have kept reads as silence.
    if (kept < history)
    {
        int32_t at = start;

        for (int n = history - kept; n > 0;)
        {
            const int run = std::min (n, ReverbLimits::lineSize - at);
            std::fill (ring + at, ring + at + run, 0.0f);
            n -= run;
            at = at + run == ReverbLimits::lineSize ? 0 : at + run;
        }
    }

    // A line updated in loop blocks holds the history and one loop block, at
    // whatever sample the host's blocks happen to end: a longer history
    // (a larger room) reaches that far back, then into silence.
    kept = history + loopBlock;
    return start;
}

// Appends the piece after everything already in the ring, in two copies when it crosses the ring's
// end, and leaves writePos on the next free entry, wrapped to 0 at lineSize.
void ReverbLine::write (const float* block, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        const int run = std::min (numSamples - done, ReverbLimits::lineSize - writePos);
        std::memcpy (ring + writePos, block + done, sizeof (float) * (size_t) run);
        done += run;
        writePos = writePos + run == ReverbLimits::lineSize ? 0 : writePos + run;
    }
}

void ReverbLine::read (int32_t from, float* out, int numSamples) const noexcept
{
    for (int done = 0; done < numSamples;)
    {
        const int run = std::min (numSamples - done, ReverbLimits::lineSize - from);
        std::memcpy (out + done, ring + from, sizeof (float) * (size_t) run);
        done += run;
        from = from + run == ReverbLimits::lineSize ? 0 : from + run;
    }
}

int reverbLoopBlock (int sampleRate) noexcept
{
    // Example: at 44100 Hz, 512 × 44100 / 48000 = 470.4 rounds to 470; at 96000 Hz it is 1024.
    const auto scaled = std::lround ((double) ReverbLimits::loopBlockAt48000 * sampleRate / 48000.0);
    return (int) std::clamp (scaled, 1L, (long) ReverbLimits::maxLoopBlock);
}

void ReverbEcho::fetch (int delay, float* out, int numSamples) const noexcept
{
    // The ring holds two of the largest loop blocks, so fetching up to loopBlock samples from
    // loopBlock back reads only outputs pushed before this piece.
    int32_t from = writePos - delay;

    if (from < 0)
        from += size;

    for (int done = 0; done < numSamples;)
    {
        const int run = std::min (numSamples - done, size - from);
        std::memcpy (out + done, ring + from, sizeof (float) * (size_t) run);
        done += run;
        from = from + run == size ? 0 : from + run;
    }
}

void ReverbEcho::push (const float* block, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        const int run = std::min (numSamples - done, size - writePos);
        std::memcpy (ring + writePos, block + done, sizeof (float) * (size_t) run);
        done += run;
        writePos = writePos + run == size ? 0 : writePos + run;
    }
}

void ReverbEcho::clear () noexcept
{
    std::fill (std::begin (ring), std::end (ring), 0.0f);
    writePos = 0;
}

float reverbRoomTime (float roomSize) noexcept
{
    // A negative roomSize counts as 0 steps and the fraction of a step is dropped, so 25.9 gives
    // the same room as 25.
    const int steps = std::max (0, (int) roomSize);
    return (float) std::min ((double) ReverbLimits::maxDelaySeconds, (double) steps * roomTimePerStep);
}

ReverbUnitTiming reverbUnitTiming (
    int delayNumber, float gainConstant, float roomTime, float attenuation, int sampleRate) noexcept
{
    ReverbUnitTiming timing;
    // The delay scales with the room: the 1617 comb at a room time of 0.0735 s gets about 0.07345
    // s, and its gain at attenuation 0.7 is 0.764 × 0.7 / 0.828 ≈ 0.646.
    timing.delayTime = std::min (ReverbLimits::maxDelaySeconds, (float) delayNumber * roomTime / 1618.0f);
    timing.gain = (float) ((double) (gainConstant * attenuation) / 0.828);

    // Rates above 192000 Hz would outgrow the lines: the history is capped there.
    const int history = (int) (timing.delayTime * (float) sampleRate) - 1;
    // Example: 0.07345 s at 48000 Hz is 3525.8 samples, truncated to 3525, less one gives 3524; a
    // delay under one sample gives -1, which clamps to 0.
    timing.history = std::clamp (history, 0, ReverbLimits::maxHistory);
    return timing;
}

// Per piece, the output from one loop block back, scaled by feedback, is added to the dry input.
// That sum enters the line, and the output is the line's entry from history samples earlier. An
// input therefore recurs every history + loopBlock samples: 3524 + 512 = 4036 at 48000 Hz in the
// example above.
void ReverbComb::process (const float* x, int numSamples, int history, float feedback, int loopBlock) noexcept
{
    loopBlock = std::clamp (loopBlock, 1, ReverbLimits::maxLoopBlock);

    for (int done = 0; done < numSamples;)
    {
        const int n = std::min (loopBlock, numSamples - done);
        const int32_t first = line.begin (history, loopBlock);
        float* pieceOut = out + done;

        echo.fetch (loopBlock, input, n);

        for (int i = 0; i < n; ++i)
            input[i] = x[done + i] + feedback * input[i];

        // With a history shorter than the piece, the output already reaches
        // into this piece's input, so the input goes in first.
        line.write (input, n);
        line.read (first, pieceOut, n);
        // These outputs are what the piece one loop block later fetches as its feedback.
        echo.push (pieceOut, n);
        done += n;
    }
}

// Same piece scheme as the comb, but the delayed output is fed back negatively. The result,
// delayed + gain × input, is added into x in place rather than stored, so each all-pass hears the
// one before it.
void ReverbAllPass::process (float* x, int numSamples, int history, float gain, float wetScale, int loopBlock) noexcept
{
    loopBlock = std::clamp (loopBlock, 1, ReverbLimits::maxLoopBlock);

    for (int done = 0; done < numSamples;)
    {
        const int n = std::min (loopBlock, numSamples - done);
        const int32_t first = line.begin (history, loopBlock);
        float* piece = x + done;

        echo.fetch (loopBlock, input, n);

        for (int i = 0; i < n; ++i)
            input[i] = piece[i] - gain * input[i];

        // With a history shorter than the piece, entry i may already be this
        // piece's input, so every input is written before any is read back.
        line.write (input, n);
        line.read (first, delayed, n);
        echo.push (delayed, n);

        for (int i = 0; i < n; ++i)
        {
            const float y = delayed[i] + gain * input[i];
            piece[i] += y * wetScale;
        }

        done += n;
    }
}

void ReverbLine::clear () noexcept
{
    std::fill (std::begin (ring), std::end (ring), 0.0f);
    writePos = 0;
    kept = 0;
}

void ReverbComb::clear () noexcept
{
    line.clear ();
    echo.clear ();
    std::fill (std::begin (out), std::end (out), 0.0f);
}

void ReverbAllPass::clear () noexcept
{
    line.clear ();
    echo.clear ();
}

// Only the rate and the loop block change; the lines keep their contents, and the timings follow
// on the next process call.
void Reverb::prepare (double newSampleRate, int) noexcept
{
    sampleRate = static_cast<int> (newSampleRate);
    loopBlockSize = reverbLoopBlock (sampleRate);
}

double Reverb::decaySeconds (float roomSize, float reverbAttenuation) const noexcept
{
    const float roomTime = reverbRoomTime (roomSize);
    double longest = 0.0;

    for (const auto& constants : combConstants)
    {
        const auto t
            = reverbUnitTiming (constants.delayNumber, constants.gain, roomTime, reverbAttenuation, sampleRate);
        const double loop = (double) (t.history + loopBlockSize) / sampleRate;
        const double gain = std::abs ((double) t.gain);
        // 60 dB is a factor of 1000: log10 (1000) = 3 loops' worth of -log10 (gain).
        const double loops = gain > 0.0 && gain < 1.0 ? 3.0 / -std::log10 (gain) : 0.0;
        // Example for the 1617 comb at room 25, attenuation 0.7 and 48000 Hz: a loop of 4036
        // samples (0.0841 s) at gain 0.646 needs 3 / 0.190 ≈ 15.8 loops, so 0.0734 + 1.33 ≈ 1.40
        // s. A gain of 0, or of 1 and above, counts no loops and leaves only the first echo.
        longest = std::max (longest, (double) t.history / sampleRate + loop * loops);
    }

    return longest;
}

void Reverb::reset () noexcept
{
    for (auto& comb : combs)
        comb.clear ();

    for (auto& allPass : allPasses)
        allPass.clear ();
}

void Reverb::process (Frame frame, const ReverbSettings& settings) noexcept
{
    float* x = frame.samples;
    const int numSamples = frame.numSamples;
    const float roomSize = settings.roomSize;
    const float reverbMix = settings.mix;
    const float reverbAttenuation = settings.attenuation;
    const float roomTime = reverbRoomTime (roomSize);

    for (int c = 0; c < numCombs; ++c)
        combTimings[c] = reverbUnitTiming (
            combConstants[c].delayNumber, combConstants[c].gain, roomTime, reverbAttenuation, sampleRate);

    for (int a = 0; a < numAllPasses; ++a)
        allPassTimings[a] = reverbUnitTiming (
            allPassConstants[a].delayNumber, allPassConstants[a].gain, roomTime, reverbAttenuation, sampleRate);

    const float wetScale = wetScalePerUnit * reverbMix;

    // Pieces of maxBlockSize fit the units' fixed buffers, and every piece uses the same timings
    // and wet scale.
    for (int done = 0; done < numSamples; done += maxBlockSize)
        processBlock (x + done, std::min (maxBlockSize, numSamples - done), wetScale);
}

void Reverb::processBlock (float* x, int numSamples, float wetScale) noexcept
{
    // Every comb hears the dry signal; their outputs are added afterwards.
    for (int c = 0; c < numCombs; ++c)
        combs[c].process (x, numSamples, combTimings[c].history, combTimings[c].gain, loopBlockSize);

    for (int c = 0; c < numCombs; ++c)
    {
        const float* out = combs[c].output ();

        for (int i = 0; i < numSamples; ++i)
            x[i] += out[i] * wetScale;
    }

    for (int a = 0; a < numAllPasses; ++a)
        allPasses[a].process (
            x, numSamples, allPassTimings[a].history, allPassTimings[a].gain, wetScale, loopBlockSize);
}

} // namespace quarbell
