#pragma once

#include <Parameters.h>

#include <array>
#include <cmath>

namespace quarbell::test
{

// Parameter values kept as the plug-in's parameter objects keep them: a value
// set in its own range goes through the normalised value and back, so the
// organ hears the same bits as it does inside the plug-in.
class ParameterRoundTrip
{
public:
    ParameterRoundTrip ()
    {
        for (std::size_t i = 0; i < stored.size (); ++i)
        {
            const auto& info = parameterTable[i];
            stored[i]
                = info.kind == ParameterKind::toggle ? (info.defaultValue >= 0.5f ? 1.0f : 0.0f) : info.defaultValue;
        }
    }

    // As a host or editor sets a value in its own range.
    void set (ParameterId id, float valueInOwnRange)
    {
        setNormalised (id, normalisedFromPlain (parameterInfo (id), valueInOwnRange));
    }

    void setNormalised (ParameterId id, float normalised)
    {
        stored[(std::size_t) id] = storedFromNormalised (parameterInfo (id), normalised);
    }

    float normalised (ParameterId id) const
    {
        const auto& info = parameterInfo (id);
        const float v = stored[(std::size_t) id];
        return info.kind == ParameterKind::toggle ? v : normalisedFromPlain (info, v);
    }

    // The value in its own range as the organ reads it (a switch 0 or 1).
    float get (ParameterId id) const
    {
        const float v = stored[(std::size_t) id];

        switch (parameterInfo (id).kind)
        {
            case ParameterKind::toggle:
                return v >= 0.5f ? 1.0f : 0.0f;
            case ParameterKind::integer:
                return roundedToInt (v);
            case ParameterKind::continuous:
            default:
                return v;
        }
    }

    OrganSettings organSettings () const
    {
        OrganSettings settings;

        for (int i = 0; i < numParameters; ++i)
            settings.values[(std::size_t) i] = get (static_cast<ParameterId> (i));

        return settings;
    }

private:
    // The framework's clamps, written as it writes them (NaN passes through).
    static float limit (float lowest, float highest, float v)
    {
        return v < lowest ? lowest : (highest < v ? highest : v);
    }

    static float clampToRange (const ParameterInfo& info, float v)
    {
        return (v <= info.minimum || info.maximum <= info.minimum) ? info.minimum
                                                                   : (v >= info.maximum ? info.maximum : v);
    }

    // Half to even through the double mantissa, as the framework rounds.
    static float roundedToInt (float v) { return (float) (int) std::nearbyint ((double) v); }

    static float storedFromNormalised (const ParameterInfo& info, float normalised)
    {
        const float p = limit (0.0f, 1.0f, normalised);

        switch (info.kind)
        {
            case ParameterKind::toggle:
                return normalised;

            case ParameterKind::integer:
            {
                const float mapped
                    = limit (info.minimum, info.maximum, p * (info.maximum - info.minimum) + info.minimum);
                return roundedToInt (limit (info.minimum, info.maximum, mapped));
            }

            case ParameterKind::continuous:
            default:
                return clampToRange (info, info.minimum + (info.maximum - info.minimum) * limit (0.0f, 1.0f, p));
        }
    }

    static float normalisedFromPlain (const ParameterInfo& info, float v)
    {
        switch (info.kind)
        {
            case ParameterKind::toggle:
                return limit (0.0f, 1.0f, clampToRange (info, std::floor (v + 0.5f)));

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

    std::array<float, parameterTable.size ()> stored {};
};

} // namespace quarbell::test
