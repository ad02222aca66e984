#pragma once

#include "Frame.h"
#include "stages/filter/Sos.h"
#include "stages/rotary/RotorPaths.h"
#include "tables/FilterSets.h"

#include <cstdint>

namespace quarbell
{

// The leslieOnOff, FastLeslie and leslieHQBass values of one block.
struct RotarySpeakerSettings
{
    bool on = true;
    bool fast = false;
    float hornBassMix = 0.4f;
};

// The rotating-speaker cabinet: a turning horn heard over twelve fixed paths
// and a bass rotor, each with Doppler from a swept delay tap, picked up at two
// places a quarter turn apart. Turns the mono signal of channel 0 into the
// stereo output. Switched off, it is a plain level drop with the right channel
// slightly delayed.
class RotarySpeaker
{
public:
    static constexpr int lineSize = 8192;

    // The line geometry is sized for 192000 Hz; faster rates use that geometry
    // so the taps stay inside the lines.
    static constexpr int maxGeometryRate = 192000;
    static constexpr int maxRotorHistory = 922; // rotorHistory (192000)

    // The largest block one call handles in one piece. process() takes longer
    // blocks in pieces of this size; the result does not depend on the split.
    static constexpr int maxBlockSize = lineSize - maxRotorHistory;

    static constexpr double slowSpeed = 0.8; // rev/s
    static constexpr double fastSpeed = 6.6; // rev/s
    static constexpr float acceleration = 2.0f; // rev/s per second, up and down
    static constexpr double bassRatio = 0.93; // bass rotor speed / horn speed
    static constexpr float bypassGain = 0.15f;
    static constexpr double outputGain = 0.3;

    RotarySpeaker () noexcept;

    // Takes the rate and binds the three filters to its sets, clearing their
    // states. The rotor speed and angles and the delay lines carry on. Any
    // block length is accepted.
    void prepare (double sampleRate, int maxBlockSize) noexcept;

    // Binds other coefficient sets in place of the rate's, clearing their
    // states: to hear the rotors through known filters.
    void useFilterSets (const SosSet& horn, const SosSet& hornHighPass, const SosSet& bass) noexcept;

    // Rotors at rest at the starting speed, silent lines, cleared filters.
    void reset () noexcept;

    // Reads channel0 and writes the left output to channel0 and the right one
    // to channel1. on, fast and hornBassMix are the leslieOnOff, FastLeslie
    // and leslieHQBass values for the block.
    void process (Frame channel0, Frame channel1, const RotarySpeakerSettings& settings) noexcept;

    // History of the rotor lines: the longest tap reaches 4.8 ms back.
    static int rotorHistory (int sampleRate) noexcept;
    // History of the right-channel line: 0.1 ms.
    static int outputHistory (int sampleRate) noexcept;

    float speed () const noexcept { return rotorSpeed; }
    double hornAngleRevolutions () const noexcept { return hornAngle; }
    double bassAngleRevolutions () const noexcept { return bassAngle; }
    float pathGainOf (int path) const noexcept { return pathGain[path]; }

private:
    static int geometryRate (int sampleRate) noexcept;

    // The rotor directions are worked out for this many samples at a time,
    // before the taps read them.
    static constexpr int rotorChunk = 256;
    // Room after a chunk for the widest lanes of samples (AVX2: 8).
    static constexpr int laneRoom = 8;

    void processOn (float* channel0, float* channel1, int numSamples, bool fast, float hornBassMix) noexcept;
    void processBypass (float* channel0, float* channel1, int numSamples) noexcept;

    // The phases of processOn, in order: the horn and bass filters into
    // their lines; per chunk the rotors' turn, the horn's twelve paths and
    // the bass tap; then the right channel's delay and the output mix.
    void filterIntoLines (const float* input, int numSamples) noexcept;
    void turnRotors (int numSamples, bool fast) noexcept;
    void readHornPaths (int from, int numSamples) noexcept;
    void readBassRotor (int from, int numSamples) noexcept;
    void mixOutputs (float* channel0, float* channel1, int numSamples, float hornBassMix) noexcept;

    static constexpr float startSpeed = 1.0f;

    int sampleRate = 48000;
    RateFilterSets rateSets;
    float rotorSpeed = startSpeed;
    double hornAngle = 0.0;
    double bassAngle = 0.0;
    float pathGain[numRotorPaths] {};

    Sos hornFilter;
    Sos hornHighPass;
    Sos bassFilter;

    // The twelve horn paths all carry the same signal, so they share one line.
    float hornLine[lineSize] {};
    float bassLine[lineSize] {};
    float rightLine[lineSize] {};
    int32_t hornLineEnd = 0; // one past the newest sample of each line
    int32_t bassLineEnd = 0;
    int32_t rightLineEnd = 0;

    alignas (32) float hornWork[lineSize] {}; // filtered horn, then the left horn output
    alignas (32) float rightWork[lineSize] {}; // right horn output
    float bassWork[lineSize] {}; // filtered bass, then the bass output

    // Per sample of the chunk: the horn's and the bass rotor's angles in
    // radians, the sine and cosine of the horn's and the sine of the bass
    // rotor's.
    double hornTheta[rotorChunk] {};
    double bassTheta[rotorChunk] {};
    alignas (32) double hornSin[rotorChunk + laneRoom] {};
    alignas (32) double hornCos[rotorChunk + laneRoom] {};
    double bassSin[rotorChunk] {};
};

} // namespace quarbell
