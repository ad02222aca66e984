#pragma once

#include "Frame.h"

#include <cstdint>

namespace quarbell
{

// Sizes shared by the reverb units: the longest delay is 0.3 s at 192000 Hz,
// and a line holds that history plus one block.
struct ReverbLimits
{
    static constexpr int maxBlockSize = 8192;
    static constexpr int maxHistory = 57600;
    static constexpr int lineSize = maxHistory + maxBlockSize;
    static constexpr float maxDelaySeconds = 0.3f;

    // Every feedback loop is longer than its delay by one loop block: the
    // block length the reverb was voiced at, 512 samples at 48000 Hz, scaled
    // with the rate. Fixed, so that the room does not change with the host's
    // block size.
    static constexpr int loopBlockAt48000 = 512;
    static constexpr int maxLoopBlock = maxBlockSize / 2;
};

// The loop block at a rate: round (512 R / 48000), kept within 1 and
// maxLoopBlock (reached at 384000 Hz).
int reverbLoopBlock (int sampleRate) noexcept;

// Delay time in seconds, history length in samples and gain of one unit for
// the current block.
struct ReverbUnitTiming
{
    float delayTime = 0.0f;
    int32_t history = 0;
    float gain = 0.0f;
};

// Works out a unit's timing from its table constants, the room time, the
// attenuation and the sample rate.
ReverbUnitTiming reverbUnitTiming (
    int delayNumber, float gainConstant, float roomTime, float attenuation, int sampleRate) noexcept;

// Room time in seconds for a roomSize value (truncated to whole steps).
float reverbRoomTime (float roomSize) noexcept;

// A unit's delay line as a ring: the newest `kept` samples are those a block
// update of a linear line would have kept; older ones read as silence, as if
// they had been moved out of the line. Nothing is moved per block.
class ReverbLine
{
public:
    // Starts a piece (of at most loopBlock samples) with the given history.
    // Returns the ring index of entry 0, the input from `history` samples
    // before the piece.
    int32_t begin (int history, int loopBlock) noexcept;

    // Writes the block's input at entries history ... history + numSamples - 1.
    void write (const float* block, int numSamples) noexcept;

    // Copies numSamples entries from ring index `from` on.
    void read (int32_t from, float* out, int numSamples) const noexcept;

    // Silence, as at construction.
    void clear () noexcept;

private:
    float ring[ReverbLimits::lineSize] {};
    int32_t writePos = 0; // ring index of the next input sample
    int32_t kept = 0; // newest samples that still count as history
};

// A unit's past outputs, for its feedback one loop block later.
class ReverbEcho
{
public:
    // Copies the numSamples outputs from `delay` samples back on.
    void fetch (int delay, float* out, int numSamples) const noexcept;

    void push (const float* block, int numSamples) noexcept;

    void clear () noexcept;

private:
    static constexpr int size = 2 * ReverbLimits::maxLoopBlock;
    float ring[size] {};
    int32_t writePos = 0;
};

// A feedback comb whose output lags its input by the history and whose
// feedback takes its output from one loop block back: the loop spans history
// + loopBlock, as for a line updated in blocks of loopBlock, whatever blocks
// it is given. Blocks are taken in pieces of at most loopBlock, so a piece
// never needs its own output for its feedback.
class ReverbComb
{
public:
    // Reads input, leaves this block's comb output in output().
    void process (const float* input, int numSamples, int history, float feedback,
        int loopBlock = ReverbLimits::loopBlockAt48000) noexcept;

    const float* output () const noexcept { return out; }

    void clear () noexcept;

private:
    ReverbLine line;
    ReverbEcho echo;
    float out[ReverbLimits::maxBlockSize] {};
    float input[ReverbLimits::maxBlockSize] {};
};

// A Schroeder all-pass with the same lag and loop as the comb. Adds its
// output, scaled by wetScale, to the signal in place.
class ReverbAllPass
{
public:
    void process (float* x, int numSamples, int history, float gain, float wetScale,
        int loopBlock = ReverbLimits::loopBlockAt48000) noexcept;

    void clear () noexcept;

private:
    ReverbLine line;
    ReverbEcho echo;
    float delayed[ReverbLimits::maxBlockSize] {};
    float input[ReverbLimits::maxBlockSize] {};
};

// The reverb controls of one block, in their parameters' ranges.
struct ReverbSettings
{
    float roomSize = 25.0f;
    float mix = 0.21f;
    float attenuation = 0.7f;
};

// Four combs and three all-passes, each adding its own output to the running
// signal. The loops are those of 512-sample blocks at 48000 Hz (scaled with
// the rate) for any host block size, so the tail is the same at every block
// size and in an offline render. The lines start silent; a prepare at another
// rate keeps them, only reset() clears them. About 2 MB: keep it inside a heap
// object.
class Reverb
{
public:
    static constexpr int numCombs = 4;
    static constexpr int numAllPasses = 3;
    static constexpr int maxBlockSize = ReverbLimits::maxBlockSize;

    // Takes the rate the delays and the loop block are timed at; any block
    // length is accepted.
    void prepare (double sampleRate, int maxBlockSize) noexcept;

    void reset () noexcept;

    // In place on one channel. Longer blocks than maxBlockSize are taken in
    // pieces of maxBlockSize.
    void process (Frame frame, const ReverbSettings& settings) noexcept;

    // Timing of the last block processed.
    const ReverbUnitTiming& combTiming (int index) const noexcept { return combTimings[index]; }
    const ReverbUnitTiming& allPassTiming (int index) const noexcept { return allPassTimings[index]; }
    int loopBlock () const noexcept { return loopBlockSize; }

    // Seconds from the end of the input until the slowest comb has decayed
    // by 60 dB at these settings (its first echo, then its loops).
    double decaySeconds (float roomSize, float reverbAttenuation) const noexcept;

private:
    void processBlock (float* x, int numSamples, float wetScale) noexcept;

    int sampleRate = 48000;
    int loopBlockSize = ReverbLimits::loopBlockAt48000;
    ReverbComb combs[numCombs];
    ReverbAllPass allPasses[numAllPasses];
    ReverbUnitTiming combTimings[numCombs];
    ReverbUnitTiming allPassTimings[numAllPasses];
};

} // namespace quarbell
