#pragma once

#include "effect/CabinetParameters.h"

#include <array>

namespace quarbell::effect
{

// One factory preset: a value for every parameter but the sustain pedal's
// mode, which belongs to the player's setup rather than the sound.
struct CabinetPreset
{
    const char* name;
    float model, fast, stop, micAngle, balance, drive, driveAmount, inputGain, mix, volume;
};

inline constexpr std::array<CabinetPreset, 6> cabinetPresets { {
    // name              model fast stop  mic   bal  drive amount  in    mix   vol
    { "Slow", 1.0f, 0.0f, 0.0f, 150.0f, 0.4f, 0.0f, 0.35f, 0.0f, 1.0f, 0.0f },
    { "Fast", 1.0f, 1.0f, 0.0f, 150.0f, 0.4f, 0.0f, 0.35f, 0.0f, 1.0f, 0.0f },
    { "Brake", 1.0f, 0.0f, 1.0f, 150.0f, 0.4f, 0.0f, 0.35f, 0.0f, 1.0f, 0.0f },
    // Warm and wide, the bell tones kept clear with a little dry.
    { "Electric piano", 1.0f, 0.0f, 0.0f, 120.0f, 0.55f, 1.0f, 0.2f, 0.0f, 0.85f, 0.0f },
    // Driven through the amplifier, the horn forward.
    { "Guitar", 1.0f, 0.0f, 0.0f, 150.0f, 0.6f, 1.0f, 0.55f, 0.0f, 1.0f, -2.0f },
    // Half dry so the words stay in front, the horn carrying the swirl.
    { "Vocal", 1.0f, 0.0f, 0.0f, 90.0f, 0.7f, 0.0f, 0.35f, 0.0f, 0.45f, 0.0f },
} };

constexpr int numCabinetPresets = static_cast<int> (cabinetPresets.size ());

// Sets every parameter the preset holds; the pedal's mode stays.
inline void applyPreset (const CabinetPreset& p, CabinetEffectSettings& s) noexcept
{
    s[Id::model] = p.model;
    s[Id::fast] = p.fast;
    s[Id::stop] = p.stop;
    s[Id::micAngle] = p.micAngle;
    s[Id::balance] = p.balance;
    s[Id::drive] = p.drive;
    s[Id::driveAmount] = p.driveAmount;
    s[Id::inputGain] = p.inputGain;
    s[Id::mix] = p.mix;
    s[Id::volume] = p.volume;
}

// Index of a preset by its exact name, or -1.
inline int findCabinetPreset (const char* name) noexcept
{
    return indexOfText (cabinetPresets, &CabinetPreset::name, name);
}

} // namespace quarbell::effect
