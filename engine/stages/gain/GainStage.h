#pragma once

#include "Frame.h"

namespace quarbell
{

// The gain one block glides to.
struct GainSettings
{
    float gain = 1.0f;
};

// A gain on both channels that glides to each new target with a one-pole
// curve, so a pedal or fader moved in steps neither clicks nor zippers. At a
// gain of exactly 1 it leaves the signal alone. The organ runs two: the swell
// pedal before the drive and the output volume after the speaker.
class GainStage
{
public:
    static constexpr float timeConstantSeconds = 0.005f;

    void prepare (double sampleRate, int maxBlockSize) noexcept;

    // The next block starts at its target: after a reset there is nothing
    // sounding to glide from, and a restored level must not fade in.
    void reset () noexcept { jump = true; }

    float current () const noexcept { return gain; }

    // Scales both frames (of the same length) towards the target.
    void process (Frame left, Frame right, const GainSettings& settings) noexcept;

private:
    // Close enough to be inaudible: a glide lands on its target exactly, so a
    // pedal back at rest costs nothing and changes no bit.
    static constexpr float snapDistance = 1.0e-5f;

    float gain = 1.0f;
    bool jump = true;
    float coefficient = 0.004158f;
};

// Gain of the swell pedal: 0 dB fully open (exactly 1), falling linearly in
// dB to the floor at 0, where the organ is quiet but still heard.
constexpr float swellFloorDecibels = -30.0f;
float expressionGain (float expression) noexcept;

// Output volume in dB as a gain, exactly 1 at 0 dB.
float volumeGain (float decibels) noexcept;

} // namespace quarbell
