#include "ParameterValues.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace quarbell
{

namespace
{
// The framework's clamps, written as it writes them (NaN passes through).
float limit (float lowest, float highest, float v) noexcept
{
    return v < lowest ? lowest : (highest < v ? highest : v);
}

float clampToRange (const ParameterInfo& info, float v) noexcept
{
    return (v <= info.minimum || info.maximum <= info.minimum) ? info.minimum : (v >= info.maximum ? info.maximum : v);
}

// Round half to even through the double mantissa, as the framework's
// roundToInt: the low word of v + 1.5 * 2^52, so a NaN reads as 0.
float roundedToInt (float v) noexcept
{
    const double shifted = (double) v + 6755399441055744.0;
    std::uint64_t bits = 0;
    std::memcpy (&bits, &shifted, sizeof (bits));
    return (float) (std::int32_t) (std::uint32_t) (bits & 0xffffffffu);
}

// A value in range as the parameter object stores it after setValue(normalised).
float storedFromNormalised (const ParameterInfo& info, float normalised) noexcept
{
    const float p = limit (0.0f, 1.0f, normalised);

    switch (info.kind)
    {
        case ParameterKind::toggle:
            return normalised;

        // A choice's range starts at 0, where its mapping is the integer one.
        case ParameterKind::choice:
        case ParameterKind::integer:
        {
            const float mapped = limit (info.minimum, info.maximum, p * (info.maximum - info.minimum) + info.minimum);
            return roundedToInt (limit (info.minimum, info.maximum, mapped));
        }

        case ParameterKind::continuous:
        default:
            return clampToRange (info, info.minimum + (info.maximum - info.minimum) * limit (0.0f, 1.0f, p));
    }
}

// The normalised value of a value in the parameter's own range (convertTo0to1).
float normalisedFromPlain (const ParameterInfo& info, float v) noexcept
{
    switch (info.kind)
    {
        case ParameterKind::toggle:
        {
            // A 0 ... 1 range with a step of 1.
            const float snapped = clampToRange (info, std::floor (v + 0.5f));
            return limit (0.0f, 1.0f, snapped);
        }

        case ParameterKind::choice:
        case ParameterKind::integer:
        {
            const float snapped = roundedToInt (limit (info.minimum, info.maximum, v));
            return limit (0.0f, 1.0f, limit (0.0f, 1.0f, (snapped - info.minimum) / (info.maximum - info.minimum)));
        }

        case ParameterKind::continuous:
        default:
            return limit (0.0f, 1.0f, (clampToRange (info, v) - info.minimum) / (info.maximum - info.minimum));
    }
}
// A stored value as the organ reads it: a switch 0 or 1, a whole number rounded.
float plainFromStored (const ParameterInfo& info, float stored) noexcept
{
    switch (info.kind)
    {
        case ParameterKind::toggle:
            return stored >= 0.5f ? 1.0f : 0.0f;
        case ParameterKind::choice:
        case ParameterKind::integer:
            return roundedToInt (stored);
        case ParameterKind::continuous:
        default:
            return stored;
    }
}
} // namespace

ParameterValues::ParameterValues ()
{
    for (std::size_t i = 0; i < stored.size (); ++i)
    {
        const auto& info = parameterTable[i];
        stored[i] = info.kind == ParameterKind::toggle ? (info.defaultValue >= 0.5f ? 1.0f : 0.0f) : info.defaultValue;
    }
}

float ParameterValues::normalisedValue (int index) const
{
    const auto& info = parameterTable[(std::size_t) index];
    const float v = stored[(std::size_t) index];
    return info.kind == ParameterKind::toggle ? v : normalisedFromPlain (info, v);
}

void ParameterValues::setNormalisedValue (int index, float value)
{
    stored[(std::size_t) index] = storedFromNormalised (parameterTable[(std::size_t) index], value);
}

void ParameterValues::setPlainValue (int index, float value)
{
    setNormalisedValue (index, normalisedFromPlain (parameterTable[(std::size_t) index], value));
}

float ParameterValues::plainValue (int index) const
{
    return plainFromStored (parameterTable[(std::size_t) index], stored[(std::size_t) index]);
}

float asStoredValue (const ParameterInfo& info, float valueInOwnRange) noexcept
{
    return plainFromStored (info, storedFromNormalised (info, normalisedFromPlain (info, valueInOwnRange)));
}

float asStoredValue (ParameterId id, float valueInOwnRange) noexcept
{
    return asStoredValue (parameterInfo (id), valueInOwnRange);
}

OrganSettings ParameterValues::organSettings () const
{
    OrganSettings settings;

    for (int i = 0; i < numParameters; ++i)
        settings.values[(std::size_t) i] = plainValue (i);

    return settings;
}

} // namespace quarbell
