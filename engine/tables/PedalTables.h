#pragma once

#include "OrganTables.h"

namespace quarbell
{

// The pedal division: 16' and 8' drawbars.
constexpr int numPedalDrawbars = 2;

// A pure 16' sine (32.7 Hz at the lowest key) is lost on small speakers, so
// each pedal drawbar sounds a fixed mix of wheels: the fundamental and a few
// upper partials at falling levels, as a pedal stop voiced on a real console
// does. Through a 150 Hz second-order high-pass (a small speaker) the lowest
// C of the 16' comes out as fundamental -26.5 dB, 2nd partial -20.6 dB, 3rd
// -18.6 dB, 4th -18.3 dB (against the unfiltered fundamental): the partials
// carry the pitch there, while on a full-range speaker the fundamental stays
// 6 dB above anything else. Higher partials would turn the stop reedy.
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

// Each pedal drawbar's wheels close with the manual drawbar of the same
// footage: the 16' at contact step 0, the 8' at step 1.
constexpr int pedalContactOrder[numPedalDrawbars] { contactOrder[0], contactOrder[2] };

static_assert (numPedalTerms <= numDrawbars, "a pedal slot keeps its terms in a key slot's drawbar places");

} // namespace quarbell
