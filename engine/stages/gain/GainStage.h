#pragma once

#include "Frame.h"

namespace quarbell
{

// The gain one block glides to.
struct GainSettings
{
    float gain = 1.0f;
};

// A stretch of samples at one target, for gliding two stages side by side.
struct GainStretch
{
    int from = 0; // first sample
    int numSamples = 0;
    GainSettings settings;
    bool leavesAlone = false; // set by glideTogether: process would not touch it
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

    // True when process at these settings would scale by a constant: no
    // glide under way.
    bool restsAt (const GainSettings& settings) const noexcept;

    // Two stages' glides over the same samples, worked out ahead: for each
    // stretch (each list in order, covering the samples from 0) the gains
    // process would apply, into gains from the stretch's first sample on,
    // with both stages moved on as by those process calls. The two glides'
    // serial arithmetic runs side by side. Then apply scales by the gains.
    static void glideTogether (GainStage& a, GainStretch* aStretches, int numA, float* aGains, GainStage& b,
        GainStretch* bStretches, int numB, float* bGains) noexcept;
    static void apply (Frame left, Frame right, const float* gains) noexcept;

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
