#include "effect/CabinetParameters.h"

#include "ParameterValues.h"

#include <cmath>

namespace quarbell::effect
{

namespace
{
float limit (float lowest, float highest, float v) noexcept
{
    return v < lowest ? lowest : (highest < v ? highest : v);
}
} // namespace

float asStoredValue (Id id, float valueInOwnRange) noexcept
{
    if (isLearnable (id))
        return quarbell::asStoredValue (controllerSlot (id), valueInOwnRange);

    // As the organ's: through the normalised value the parameter object keeps.
    return quarbell::asStoredValue (parameterInfo (id), valueInOwnRange);
}

float keptInRange (Id id, float value) noexcept
{
    const auto& info = parameterInfo (id);

    if (std::isnan (value))
        return info.defaultValue;

    return limit (info.minimum, info.maximum, value);
}

} // namespace quarbell::effect
