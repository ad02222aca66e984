#pragma once

#include "stages/generator/OrganTables.h"

namespace quarbell
{

// The pedal division: 16' and 8' drawbars.
constexpr int numPedalDrawbars = 2;

// A pure 16' sine (32.7 Hz at the lowest key) is lost on small speakers, so
// each pedal drawbar sounds a fixed mix of wheels: the fundamental and a few
// upper partials at falling levels, as a pedal stop voiced on a real console
// does. Measured on the generator's output for the lowest C, against the
// unfiltered fundamental, plain and through a 150 Hz second-order high-pass
// (a small speaker):
//   16': partials 1..4 at 0, -6.0, -10.4, -13.8 dB; high-passed -26.4, -20.6,
//        -18.6, -18.3 dB, together -14 dB where the sine alone gives -26.4 dB;
//   8':  partials 1..3 at 0, -7.9, -14.2 dB; high-passed -14.6, -12.3, -15.4 dB.
// On a full-range speaker the fundamental stays 6 dB above anything else, so
// the stop keeps the round sound of a flue bass.
//
// Each term: the drawbar it belongs to, its wheel above the key's 16' wheel
// (the same offsets as the manual drawbars: 0 16', 12 8', 19 5 1/3', 24 4',
// 31 2 2/3'), and its level.
struct PedalTerm
{
    int drawbar;
    int wheelOffset;
    float level;
};

constexpr int numPedalTerms = 7;

constexpr PedalTerm pedalTerms[numPedalTerms] {
    // 16': fundamental 1, octave 0.5 (-6 dB), twelfth 0.3 (-10.5 dB), fifteenth 0.2 (-14 dB)
    { 0, 0, 1.0f },
    { 0, 12, 0.5f },
    { 0, 19, 0.3f },
    { 0, 24, 0.2f },
    // 8': fundamental 1, octave 0.4 (-8 dB), twelfth 0.2 (-14 dB)
    { 1, 12, 1.0f },
    { 1, 24, 0.4f },
    { 1, 31, 0.2f },
};

// Where each pedal drawbar's own pitch lies above the key's 16' wheel: its
// mixture's lowest term. A drawbar whose pitch falls below wheel 0 sounds
// whole octaves higher, its mixture and all.
constexpr int pedalDrawbarPitch[numPedalDrawbars] { 0, 12 };

// Each pedal drawbar's wheels close with the manual drawbar of the same
// footage: the 16' at contact step 0, the 8' at step 1.
constexpr int pedalContactOrder[numPedalDrawbars] { contactOrder[0], contactOrder[2] };

static_assert (numPedalTerms <= numDrawbars, "a pedal slot keeps its terms in a key slot's drawbar places");

} // namespace quarbell
