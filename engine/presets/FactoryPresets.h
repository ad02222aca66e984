#pragma once

#include "Parameters.h"

#include <array>
#include <cstddef>

namespace quarbell
{

constexpr int numFactoryPresets = 13;

// One stored value of a preset, in the parameter's own range exactly as the
// organ reads it: a switch 0 or 1, a whole-number parameter its integer, a
// drawbar digit d the value d. Each one goes through the parameter's
// normalised value and back unchanged, so a preset set here, through the
// parameter objects or through its saved form lands on the same bits.
struct PresetValue
{
    ParameterId id;
    float value;
};

// A preset's values in parameter order: the 37 original parameters, never
// the ones added later.
struct FactoryPreset
{
    const char* name;
    const PresetValue* values;
    int numValues;

    constexpr const PresetValue* begin () const noexcept { return values; }
    constexpr const PresetValue* end () const noexcept { return values + numValues; }
};

// Whether applying a preset (the editor's menu, a host's preset, a MIDI
// program change) writes this parameter. The split keyboard switch belongs
// to the player's keyboard set-up, not to the sound: the presets store it
// off, as their saved form always has, but applying one leaves it alone.
constexpr bool presetApplies (ParameterId id) noexcept
{
    return id != ParameterId::splitkeyboard;
}

namespace presetTable
{
// One preset as a row: its drawbars as digits, 16' first; its switches as
// 0 or 1 in parameter order (spaces only group them); the rest in order.
struct Row
{
    const char* name;
    const char* upper; // drawbar0 ... drawbar8
    const char* lower; // lowdrawbar0 ... lowdrawbar8
    // leslieOnOff FastLeslie, percussion percVol percSpeed percFreq,
    // splitkeyboard splitlearn, vcUpOnOff vcDownOnOff
    const char* switches;
    int vcMode;
    // upperLowerBalance, leslieHQBass, leslieGain, keyClickLevel, roomSize,
    // reverbMix, leakageLevel, reverbAttenuation
    std::array<float, 8> levels;
};

// Some values sit one float away from a round number (0.29999998, not 0.3):
// the presets were first kept as normalised values, and these are exactly
// what those give in the parameters' ranges.
inline constexpr std::array<Row, numFactoryPresets> rows { {
    { "Corvo Jazz", "000888888", "050888888", "10 1111 00 10", 3,
        { 0.5f, 0.47f, 0.33999997f, 1.24f, 63.03f, 0.47f, 0.14f, 0.45f } },
    { "Lord of rock", "000000000", "000888888", "10 0100 00 00", 1,
        { 0.5f, 0.39999998f, 0.67999995f, 1.0f, 35.559998f, 0.21f, 0.19999999f, 0.7f } },
    { "Mabrek Gospel", "000488808", "050888888", "10 1000 00 10", 5,
        { 0.5f, 0.47f, 0.29999998f, 1.11f, 63.03f, 0.47f, 0.099999994f, 0.45f } },
    { "Purple Rock", "004488888", "050888888", "10 1100 00 00", 5,
        { 0.5f, 0.47f, 0.67999995f, 1.11f, 63.03f, 0.47f, 0.099999994f, 0.45f } },
    { "House Church", "080080880", "008086788", "10 0100 00 00", 5,
        { 0.5f, 0.48999998f, 0.08f, 1.4399999f, 63.03f, 0.47f, 0.19f, 0.45f } },
    { "Theater Organ", "010232421", "004488888", "10 0100 00 00", 3,
        { 0.5f, 0.48999998f, 0.29999998f, 1.11f, 63.03f, 0.47f, 0.19f, 0.45f } },
    { "Born To B3", "000080770", "116348888", "10 0100 00 00", 3,
        { 0.5f, 0.48999998f, 0.29999998f, 1.11f, 63.03f, 0.47f, 0.19f, 0.45f } },
    { "America", "001164778", "228288888", "10 0100 00 00", 3,
        { 0.5f, 0.48999998f, 0.29999998f, 1.11f, 63.03f, 0.47f, 0.19f, 0.45f } },
    { "5th organ", "088080088", "008828888", "10 0100 00 00", 3,
        { 0.5f, 0.48999998f, 0.29999998f, 1.11f, 63.03f, 0.47f, 0.19f, 0.45f } },
    { "Shade of Pale White", "200288888", "008818118", "10 1100 00 00", 3,
        { 0.5f, 0.47f, 0.2f, 1.11f, 63.03f, 0.47f, 0.099999994f, 0.45f } },
    { "Wendle's sound of coaster", "000088888", "004488888", "10 1111 00 11", 3,
        { 0.5f, 0.47f, 0.2f, 1.11f, 63.03f, 0.47f, 0.099999994f, 0.45f } },
    { "Dark Solo", "060688888", "282888888", "10 1000 00 00", 5,
        { 0.5f, 0.47f, 0.27999997f, 1.0f, 10.0f, 0.47f, 0.099999994f, 0.45f } },
    { "Gentle Balad", "088888888", "153888888", "10 0110 00 00", 5,
        { 0.5f, 0.47f, 0.01f, 1.0f, 38.44f, 0.47f, 0.099999994f, 0.45f } },
} };

using Values = std::array<PresetValue, numOriginalParameters>;

constexpr bool isDrawbar (int index) noexcept
{
    return index < indexOf (ParameterId::upperLowerBalance);
}

// The next 0 or 1 of a switch string, skipping the spaces.
constexpr float nextSwitch (const char* switches, int& at) noexcept
{
    while (switches[at] == ' ')
        ++at;

    return switches[at++] == '1' ? 1.0f : 0.0f;
}

// A row's values in parameter order, each kind of parameter taken from its
// own column.
constexpr Values expand (const Row& row) noexcept
{
    Values values {};
    int nextLevel = 0, switchAt = 0;

    for (int i = 0; i < numOriginalParameters; ++i)
    {
        const auto id = static_cast<ParameterId> (i);
        float value = 0.0f;

        if (isDrawbar (i))
            value = static_cast<float> ((i < 9 ? row.upper[i] : row.lower[i - 9]) - '0');
        else if (parameterInfo (id).kind == ParameterKind::toggle)
            value = nextSwitch (row.switches, switchAt);
        else if (parameterInfo (id).kind == ParameterKind::integer)
            value = static_cast<float> (row.vcMode);
        else
            value = row.levels[static_cast<std::size_t> (nextLevel++)];

        values[static_cast<std::size_t> (i)] = { id, value };
    }

    return values;
}

// Every column used up exactly, every digit a drawbar position, every value
// inside its range.
constexpr bool isComplete (const Row& row) noexcept
{
    int switches = 0;

    for (int k = 0; row.switches[k] != 0; ++k)
    {
        if (row.switches[k] == '0' || row.switches[k] == '1')
            ++switches;
        else if (row.switches[k] != ' ')
            return false;
    }

    int levels = 0, integers = 0;

    for (int i = indexOf (ParameterId::upperLowerBalance); i < numOriginalParameters; ++i)
    {
        const auto kind = parameterTable[static_cast<std::size_t> (i)].kind;
        switches -= kind == ParameterKind::toggle ? 1 : 0;
        integers += kind == ParameterKind::integer ? 1 : 0;
        levels += kind == ParameterKind::continuous ? 1 : 0;
    }

    for (int k = 0; k < 9; ++k)
        if (row.upper[k] < '0' || row.upper[k] > '8' || row.lower[k] < '0' || row.lower[k] > '8')
            return false;

    if (row.upper[9] != 0 || row.lower[9] != 0 || switches != 0 || integers != 1
        || levels != static_cast<int> (row.levels.size ()))
        return false;

    for (const auto& v : expand (row))
    {
        const auto& info = parameterInfo (v.id);

        if (!(v.value >= info.minimum && v.value <= info.maximum))
            return false;
    }

    return true;
}

constexpr std::array<Values, numFactoryPresets> expandAll () noexcept
{
    std::array<Values, numFactoryPresets> all {};

    for (std::size_t k = 0; k < all.size (); ++k)
        all[k] = expand (rows[k]);

    return all;
}

inline constexpr std::array<Values, numFactoryPresets> values = expandAll ();

constexpr std::array<FactoryPreset, numFactoryPresets> presets () noexcept
{
    std::array<FactoryPreset, numFactoryPresets> all {};

    for (std::size_t k = 0; k < all.size (); ++k)
        all[k] = { rows[k].name, values[k].data (), numOriginalParameters };

    return all;
}

constexpr bool allComplete () noexcept
{
    for (const auto& row : rows)
        if (!isComplete (row))
            return false;

    return true;
}

static_assert (allComplete (), "a preset row has a column too many or too few, or a value out of range");
} // namespace presetTable

inline constexpr std::array<FactoryPreset, numFactoryPresets> factoryPresets = presetTable::presets ();

// Preset k, 0-based; an index outside the presets is taken as the nearest one.
constexpr const FactoryPreset& factoryPreset (int index) noexcept
{
    return factoryPresets[static_cast<std::size_t> (
        index < 0 ? 0 : (index >= numFactoryPresets ? numFactoryPresets - 1 : index))];
}

// The preset menu's texts, in menu order.
inline constexpr std::array<const char*, numFactoryPresets> factoryPresetsNames = []
{
    std::array<const char*, numFactoryPresets> names {};

    for (std::size_t k = 0; k < names.size (); ++k)
        names[k] = presetTable::rows[k].name;

    return names;
}();

} // namespace quarbell
