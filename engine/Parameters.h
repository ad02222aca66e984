#pragma once

#include <array>
#include <cstddef>

namespace quarbell
{

enum class ParameterKind
{
    continuous,
    toggle,
    integer,
    choice // an index into the parameter's labels (choiceLabels)
};

struct ParameterInfo
{
    const char* id;
    const char* name;
    ParameterKind kind;
    float minimum;
    float maximum;
    float defaultValue;
};

// The host-visible parameters in host index order, which is also the order of
// the editor's controls and of the attributes in the saved state. One list
// gives both the index enum and the table, so they cannot disagree. The first
// 37 are the organ's original set and never move; later ones are appended,
// each with a default that leaves the sound as it was.
// X (id, name, kind, minimum, maximum, default)
#define QUARBELL_PARAMETERS(X)                                                                                         \
    X (drawbar0, "0", continuous, 0.0f, 8.0f, 0.0f)                                                                    \
    X (drawbar1, "1", continuous, 0.0f, 8.0f, 0.0f)                                                                    \
    X (drawbar2, "2", continuous, 0.0f, 8.0f, 0.0f)                                                                    \
    X (drawbar3, "3", continuous, 0.0f, 8.0f, 8.0f)                                                                    \
    X (drawbar4, "4", continuous, 0.0f, 8.0f, 8.0f)                                                                    \
    X (drawbar5, "5", continuous, 0.0f, 8.0f, 8.0f)                                                                    \
    X (drawbar6, "6", continuous, 0.0f, 8.0f, 8.0f)                                                                    \
    X (drawbar7, "7", continuous, 0.0f, 8.0f, 8.0f)                                                                    \
    X (drawbar8, "8", continuous, 0.0f, 8.0f, 8.0f)                                                                    \
    X (lowdrawbar0, "l0", continuous, 0.0f, 8.0f, 0.0f)                                                                \
    X (lowdrawbar1, "l1", continuous, 0.0f, 8.0f, 0.0f)                                                                \
    X (lowdrawbar2, "l2", continuous, 0.0f, 8.0f, 0.0f)                                                                \
    X (lowdrawbar3, "l3", continuous, 0.0f, 8.0f, 8.0f)                                                                \
    X (lowdrawbar4, "l4", continuous, 0.0f, 8.0f, 8.0f)                                                                \
    X (lowdrawbar5, "l5", continuous, 0.0f, 8.0f, 8.0f)                                                                \
    X (lowdrawbar6, "l6", continuous, 0.0f, 8.0f, 8.0f)                                                                \
    X (lowdrawbar7, "l7", continuous, 0.0f, 8.0f, 8.0f)                                                                \
    X (lowdrawbar8, "l8", continuous, 0.0f, 8.0f, 8.0f)                                                                \
    X (upperLowerBalance, "Upper/Lower Mix", continuous, 0.0f, 1.0f, 0.5f)                                             \
    X (leslieHQBass, "Leslie horn/bass Mix", continuous, 0.0f, 1.0f, 0.4f)                                             \
    X (leslieGain, "Leslie Gain", continuous, 0.01f, 1.0f, 0.01f)                                                      \
    X (leslieOnOff, "Leslie On/Off", toggle, 0.0f, 1.0f, 1.0f)                                                         \
    X (keyClickLevel, "Key Click", continuous, 0.0f, 5.0f, 1.0f)                                                       \
    X (FastLeslie, "Slow/Fast", toggle, 0.0f, 1.0f, 0.0f)                                                              \
    X (percussion, "Percussion On/Off", toggle, 0.0f, 1.0f, 0.0f)                                                      \
    X (percVol, "Percussion Soft/Normal", toggle, 0.0f, 1.0f, 1.0f)                                                    \
    X (percSpeed, "Perc Slow/Fast", toggle, 0.0f, 1.0f, 0.0f)                                                          \
    X (percFreq, "Perc Third/Second", toggle, 0.0f, 1.0f, 0.0f)                                                        \
    X (splitkeyboard, "Split Keyboard", toggle, 0.0f, 1.0f, 0.0f)                                                      \
    X (splitlearn, "Split Learn", toggle, 0.0f, 1.0f, 0.0f)                                                            \
    X (vcUpOnOff, "Vib Great On/Off", toggle, 0.0f, 1.0f, 0.0f)                                                        \
    X (vcDownOnOff, "Vib Swell On / Off", toggle, 0.0f, 1.0f, 0.0f)                                                    \
    X (vcMode, "Vibrato and Chorus", integer, 0.0f, 5.0f, 1.0f)                                                        \
    X (roomSize, "Reverb Size", continuous, 10.0f, 100.0f, 25.0f)                                                      \
    X (reverbMix, "Reverb Mix", continuous, 0.0f, 1.0f, 0.21f)                                                         \
    X (leakageLevel, "Leakage", continuous, 0.0f, 1.0f, 0.2f)                                                          \
    X (reverbAttenuation, "Reverb Attenuation", continuous, 0.2f, 0.95f, 0.7f)                                         \
    X (expression, "Expression", continuous, 0.0f, 1.0f, 1.0f)                                                         \
    X (volume, "Volume", continuous, -60.0f, 18.0f, 0.0f)                                                              \
    X (pedaldrawbar0, "Pedal 16'", continuous, 0.0f, 8.0f, 8.0f)                                                       \
    X (pedaldrawbar1, "Pedal 8'", continuous, 0.0f, 8.0f, 8.0f)                                                        \
    X (rotaryModel, "Cabinet", choice, 0.0f, 1.0f, 0.0f)                                                               \
    X (rotaryStop, "Stop", toggle, 0.0f, 1.0f, 0.0f)                                                                   \
    X (micAngle, "Mic Angle", continuous, 0.0f, 180.0f, 150.0f)                                                        \
    X (sustainPedal, "Sustain Pedal", choice, 0.0f, 2.0f, 0.0f)                                                        \
    X (masterTune, "Master Tune", continuous, 430.0f, 450.0f, 440.0f)                                                  \
    X (transpose, "Transpose", integer, -12.0f, 12.0f, 0.0f)                                                           \
    X (upperChannel, "Upper Channel", integer, 1.0f, 16.0f, 1.0f)                                                      \
    X (lowerChannel, "Lower Channel", integer, 1.0f, 16.0f, 2.0f)                                                      \
    X (pedalChannel, "Pedal Channel", integer, 1.0f, 16.0f, 3.0f)                                                      \
    X (splitPoint, "Split Point", integer, 0.0f, 127.0f, 60.0f)                                                        \
    X (lowerOctave, "Lower Octave", integer, -2.0f, 2.0f, 0.0f)

enum class ParameterId : int
{
#define QUARBELL_PARAMETER_ENUM(id, name, kind, minimum, maximum, defaultValue) id,
    QUARBELL_PARAMETERS (QUARBELL_PARAMETER_ENUM)
#undef QUARBELL_PARAMETER_ENUM
        count
};

constexpr std::array<ParameterInfo, static_cast<std::size_t> (ParameterId::count)> parameterTable { {
#define QUARBELL_PARAMETER_INFO(id, name, kind, minimum, maximum, defaultValue)                                        \
    { #id, name, ParameterKind::kind, minimum, maximum, defaultValue },
    QUARBELL_PARAMETERS (QUARBELL_PARAMETER_INFO)
#undef QUARBELL_PARAMETER_INFO
} };

constexpr int numParameters = static_cast<int> (parameterTable.size ());

// The original parameters: factory presets and the original saved states
// carry exactly these.
constexpr int numOriginalParameters = 37;

// The labels of a choice parameter, by index; empty for other parameters.
struct ChoiceLabels
{
    const char* const* labels = nullptr;
    int count = 0;
};

inline constexpr const char* cabinetLabels[] { "Classic", "Studio" };
inline constexpr const char* sustainPedalLabels[] { "Toggle", "Momentary", "Off" };

// The scanner's positions as the panel names them, vcMode 0 to 5.
inline constexpr const char* vibratoPositionNames[] { "V-1", "C-1", "V-2", "C-2", "V-3", "C-3" };

// Names that whole-numbered parameters also take for their values, by
// value from the minimum; empty for others.
constexpr ChoiceLabels valueNames (ParameterId id) noexcept
{
    return id == ParameterId::vcMode ? ChoiceLabels { vibratoPositionNames, 6 } : ChoiceLabels {};
}

constexpr ChoiceLabels choiceLabels (ParameterId id) noexcept
{
    switch (id)
    {
        case ParameterId::rotaryModel:
            return { cabinetLabels, 2 };
        case ParameterId::sustainPedal:
            return { sustainPedalLabels, 3 };
        default:
            return {};
    }
}

constexpr int indexOf (ParameterId id) noexcept
{
    return static_cast<int> (id);
}

constexpr const ParameterInfo& parameterInfo (ParameterId id) noexcept
{
    return parameterTable[static_cast<std::size_t> (id)];
}

// The drawbar parameters of a manual, 16' first.
constexpr ParameterId upperDrawbar (int k) noexcept
{
    return static_cast<ParameterId> (indexOf (ParameterId::drawbar0) + k);
}

constexpr ParameterId lowerDrawbar (int k) noexcept
{
    return static_cast<ParameterId> (indexOf (ParameterId::lowdrawbar0) + k);
}

// Whether two texts are the same, character for character.
constexpr bool sameText (const char* a, const char* b) noexcept
{
    while (*a != 0 && *a == *b)
    {
        ++a;
        ++b;
    }

    return *a == *b;
}

// Index of the first entry of a table whose text field (&Entry::id, &Entry::name)
// is text, or -1.
template <typename Table, typename Field>
constexpr int indexOfText (const Table& table, Field field, const char* text) noexcept
{
    for (int i = 0; i < static_cast<int> (table.size ()); ++i)
        if (sameText (table[static_cast<std::size_t> (i)].*field, text))
            return i;

    return -1;
}

// Index of a parameter ID in the table, or -1.
constexpr int parameterIndex (const char* id)
{
    return indexOfText (parameterTable, &ParameterInfo::id, id);
}

} // namespace quarbell

namespace quarbell
{

// Every value of a parameter table in its own range (a switch reads 0 or 1),
// one block's worth, indexed by the table's Id enum (which has a count and a
// parameterInfo (Id) found beside it).
template <typename Id> struct ParameterSettings
{
    static constexpr std::size_t size = static_cast<std::size_t> (Id::count);

    std::array<float, size> values = defaults ();

    float operator[] (Id id) const noexcept { return values[static_cast<std::size_t> (id)]; }
    float& operator[] (Id id) noexcept { return values[static_cast<std::size_t> (id)]; }

    // A switch counts as on from 0.5.
    bool isOn (Id id) const noexcept { return (*this)[id] >= 0.5f; }

    static constexpr std::array<float, size> defaults () noexcept
    {
        std::array<float, size> d {};

        for (std::size_t i = 0; i < d.size (); ++i)
            d[i] = parameterInfo (static_cast<Id> (i)).defaultValue;

        return d;
    }
};

// The organ's values as it sees them for one block. Filled by whoever owns
// the parameters.
struct OrganSettings : ParameterSettings<ParameterId>
{
};

} // namespace quarbell
