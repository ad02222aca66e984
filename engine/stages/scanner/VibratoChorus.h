#pragma once

#include "Frame.h"

#include <cstdint>

namespace quarbell
{

struct VibratoSetting
{
    float depth = 0.0f; // sweep depth in seconds
    float mix = 0.0f; // share of the swept signal
};

// Depth and mix for a vcMode value: rounded to the nearest position, anything
// outside 0..5 gives a silent sweep and a dry mix.
VibratoSetting vibratoSetting (float vcMode) noexcept;

// Scanner vibrato/chorus of one manual: a short delay line whose read position
// is swept by a 6.86 Hz sine, optionally mixed with the dry signal. Phase and
// history carry over from block to block and through a prepare at another
// rate; only reset() clears them.
class VibratoChorus
{
public:
    static constexpr int maxBlockSize = 8192;
    // 0.1 s at 192 kHz; a longer sweep is clamped to this many samples.
    static constexpr int maxSweepSamples = 19200;
    static constexpr int historySize = maxSweepSamples + 1;
    static constexpr int bufferSize = historySize + maxBlockSize;

    static constexpr double rateHz = 6.86;
    static constexpr double twoPi = 6.28318530718;
    static constexpr float depthLimit = 0.1f;

    // Takes the rate the sweep runs at; any block length is accepted.
    void prepare (double sampleRate, int maxBlockSize) noexcept;

    // Silent history and the oscillator at the start of its cycle.
    void reset () noexcept;

    // Processes the frame in place; blocks longer than maxBlockSize run in pieces.
    void Apply (Frame frame, const VibratoSetting& setting) noexcept;

    // Oscillator position in cycles, always within [0, 1).
    float phase () const noexcept { return oscillatorPhase; }
    // Starts the sweep from a given position (wrapped into [0, 1)).
    void setPhase (float cycles) noexcept;

private:
    // The oscillator is worked out for this many samples at a time.
    static constexpr int sweepChunk = 256;

    // One block: the input after the history, then per chunk the
    // oscillator's turn and the swept taps of the line.
    void applyBlock (float* data, int numSamples, float mix, float depth) noexcept;
    void advanceOscillator (int numSamples) noexcept;
    void sweepTaps (float* data, const float* line, int numSamples, float mix, double sweep) const noexcept;

    double sampleRate = 48000.0;
    float oscillatorPhase = 0.0f;

    // History of L + 1 samples followed by the current block.
    float buffer[bufferSize] {};

    // One past the newest input sample in buffer. The zeroed buffer stands for
    // silence before the first block.
    int32_t end = historySize;

    // The oscillator's angle in radians and its sine, per sample of a chunk.
    double oscillatorAngle[sweepChunk] {};
    double oscillatorSine[sweepChunk] {};
};

} // namespace quarbell
