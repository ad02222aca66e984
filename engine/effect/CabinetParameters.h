#pragma once

#include "Parameters.h"

#include <array>
#include <cstddef>

namespace quarbell::effect
{

// The effect's host-visible parameters in host index order, which is also the
// order of the saved state. Its own IDs; appended only, like the organ's.
// slot: the organ parameter of the same kind and range whose entry in the
// controller map moves this one (none: not learnable).
// X (id, name, kind, minimum, maximum, default, slot)
#define QUARBELL_CABINET_PARAMETERS(X)                                                                                 \
    X (model, "Cabinet", choice, 0.0f, 1.0f, 1.0f, rotaryModel)                                                        \
    X (fast, "Slow/Fast", toggle, 0.0f, 1.0f, 0.0f, FastLeslie)                                                        \
    X (stop, "Stop", toggle, 0.0f, 1.0f, 0.0f, rotaryStop)                                                             \
    X (micAngle, "Mic Angle", continuous, 0.0f, 180.0f, 150.0f, micAngle)                                              \
    X (balance, "Horn/Drum Balance", continuous, 0.0f, 1.0f, 0.4f, leslieHQBass)                                       \
    X (drive, "Drive On/Off", toggle, 0.0f, 1.0f, 0.0f, splitkeyboard)                                                 \
    X (driveAmount, "Drive", continuous, 0.01f, 1.0f, 0.35f, leslieGain)                                               \
    X (inputGain, "Input Gain", continuous, -24.0f, 24.0f, 0.0f, count)                                                \
    X (mix, "Dry/Wet", continuous, 0.0f, 1.0f, 1.0f, reverbMix)                                                        \
    X (volume, "Volume", continuous, -60.0f, 18.0f, 0.0f, volume)                                                      \
    X (pedal, "Sustain Pedal", choice, 0.0f, 2.0f, 0.0f, sustainPedal)

enum class CabinetParameterId : int
{
#define QUARBELL_CABINET_PARAMETER_ENUM(id, name, kind, minimum, maximum, defaultValue, slot) id,
    QUARBELL_CABINET_PARAMETERS (QUARBELL_CABINET_PARAMETER_ENUM)
#undef QUARBELL_CABINET_PARAMETER_ENUM
        count
};

using Id = CabinetParameterId;

constexpr std::array<ParameterInfo, static_cast<std::size_t> (Id::count)> cabinetParameterTable { {
#define QUARBELL_CABINET_PARAMETER_INFO(id, name, kind, minimum, maximum, defaultValue, slot)                          \
    { #id, name, ParameterKind::kind, minimum, maximum, defaultValue },
    QUARBELL_CABINET_PARAMETERS (QUARBELL_CABINET_PARAMETER_INFO)
#undef QUARBELL_CABINET_PARAMETER_INFO
} };

constexpr int numCabinetParameters = static_cast<int> (cabinetParameterTable.size ());

// The organ's controller map is keyed by its parameters: each learnable
// effect parameter borrows the entry of an organ parameter of the same kind
// and range, so the map, its menu and its value laws serve the effect as
// they are. ParameterId::count marks a parameter without an entry.
constexpr std::array<ParameterId, static_cast<std::size_t> (Id::count)> controllerSlots { {
#define QUARBELL_CABINET_PARAMETER_SLOT(id, name, kind, minimum, maximum, defaultValue, slot) ParameterId::slot,
    QUARBELL_CABINET_PARAMETERS (QUARBELL_CABINET_PARAMETER_SLOT)
#undef QUARBELL_CABINET_PARAMETER_SLOT
} };

constexpr int indexOf (Id id) noexcept
{
    return static_cast<int> (id);
}

constexpr const ParameterInfo& parameterInfo (Id id) noexcept
{
    return cabinetParameterTable[static_cast<std::size_t> (id)];
}

constexpr ParameterId controllerSlot (Id id) noexcept
{
    return controllerSlots[static_cast<std::size_t> (id)];
}

constexpr bool isLearnable (Id id) noexcept
{
    return controllerSlot (id) != ParameterId::count;
}

// The effect parameter whose entry an organ parameter holds, or count.
constexpr Id parameterOfSlot (ParameterId slot) noexcept
{
    for (int i = 0; i < numCabinetParameters; ++i)
        if (controllerSlots[(std::size_t) i] == slot)
            return static_cast<Id> (i);

    return Id::count;
}

// A borrowed entry must read values exactly as the effect parameter does.
static_assert (
    []
    {
        for (int i = 0; i < numCabinetParameters; ++i)
        {
            const auto slot = controllerSlots[(std::size_t) i];

            if (slot == ParameterId::count)
                continue;

            const auto& a = cabinetParameterTable[(std::size_t) i];
            const auto& b = quarbell::parameterInfo (slot);

            if (a.kind != b.kind || a.minimum != b.minimum || a.maximum != b.maximum)
                return false;
        }

        return true;
    }());

// A choice reads as the organ parameter whose entry it borrows.
constexpr ChoiceLabels choiceLabels (Id id) noexcept
{
    return parameterInfo (id).kind == ParameterKind::choice ? quarbell::choiceLabels (controllerSlot (id))
                                                            : ChoiceLabels {};
}

// Index of an effect parameter ID, or -1.
constexpr int parameterIndex (const char* id) noexcept
{
    return indexOfText (cabinetParameterTable, &ParameterInfo::id, id);
}

// Every parameter's value in its own range (a switch 0 or 1) for one block.
struct CabinetEffectSettings : ParameterSettings<Id>
{
};

// A value as the host's parameter object will hold it after being set to
// valueInOwnRange (a switch 0 or 1, a choice rounded, a float through its
// normalised form), so a value the effect moves reads the same for the rest
// of the block as in the next.
float asStoredValue (Id id, float valueInOwnRange) noexcept;

// A value clamped into the parameter's range, NaN taken as its default.
float keptInRange (Id id, float value) noexcept;

} // namespace quarbell::effect
