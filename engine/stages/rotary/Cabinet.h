#pragma once

#include "stages/rotary/RotarySpeaker.h"
#include "stages/rotary/StudioRotary.h"

#include <cstdint>

namespace quarbell
{

// The settings of one block for the cabinet.
struct CabinetSettings
{
    bool studio = false; // the Studio model in place of the Classic one
    bool on = true; // off: the Classic model's bypass, whatever the model
    bool fast = false;
    bool stop = false; // Studio only: both rotors coast to rest
    float hornBassMix = 0.4f;
    float micAngleDegrees = StudioRotary::defaultMicAngleDegrees; // Studio only
};

// The rotary-speaker cabinet with its two models. Only the model in use runs;
// a change of model (or switching a Studio cabinet off) runs both for a short
// linear crossfade, the incoming one starting from reset. The Classic model
// alone gives exactly the output of RotarySpeaker. Fixed-size state, no
// allocation, and the output does not depend on the block split.
class Cabinet
{
public:
    static constexpr double crossfadeSeconds = 0.005;

    // Both models take any block length; the cabinet handles blocks in pieces.
    static constexpr int maxBlockSize = RotarySpeaker::maxBlockSize;

    void prepare (double sampleRate, int maxBlockSize) noexcept;

    // Both models back to the start, no crossfade under way.
    void reset () noexcept;

    // Reads the mono signal of channel0 and writes the left output to
    // channel0 and the right one to channel1.
    void process (Frame channel0, Frame channel1, const CabinetSettings& settings) noexcept;

    // The Studio model's share of the output: 0 or 1 when settled.
    float studioShare () const noexcept { return (float) fadePosition / (float) fadeLength; }

    const RotarySpeaker& classicModel () const noexcept { return classic; }
    const StudioRotary& studioModel () const noexcept { return studio; }

private:
    static constexpr int pieceSize = 1024;

    void processClassic (float* channel0, float* channel1, int n, const CabinetSettings& settings) noexcept;
    void processStudio (float* channel0, float* channel1, int n, const CabinetSettings& settings) noexcept;
    void crossfade (float* channel0, float* channel1, int n, const CabinetSettings& settings, bool toStudio) noexcept;

    int32_t sampleRateHz = 48000;
    RotarySpeaker classic;
    StudioRotary studio;

    // Samples into the fade towards Studio: 0 is all Classic, fadeLength all
    // Studio.
    int32_t fadeLength = 240;
    int32_t fadePosition = 0;

    float studioLeft[pieceSize] {};
    float studioRight[pieceSize] {};
};

} // namespace quarbell
