#include "midi/ControllerMap.h"

#include "stages/generator/OrganTables.h"

#include <algorithm>
#include <cmath>

namespace quarbell
{

namespace
{
constexpr int maxIdLength = 63;

// The standard map: the drawbars of each division on a run of controllers,
// 16' first.
constexpr int firstUpperDrawbarController = 12;
constexpr int firstLowerDrawbarController = 21;
constexpr int firstPedalDrawbarController = 33;

bool isDrawbar (ParameterId id) noexcept
{
    const int i = indexOf (id);
    return (i >= indexOf (ParameterId::drawbar0) && i <= indexOf (ParameterId::lowdrawbar8))
        || id == ParameterId::pedaldrawbar0 || id == ParameterId::pedaldrawbar1;
}

bool isSpace (char c) noexcept
{
    return c == ' ' || (c >= 9 && c <= 13);
}

} // namespace

bool ControllerMap::isAssignable (int controller) noexcept
{
    return controller >= 0 && controller < midi::firstChannelMode && controller != midi::bankSelect
        && controller != midi::bankSelectLsb && controller != midi::modulationWheel && controller != midi::sustainPedal;
}

void ControllerMap::store (int controller, int entry) noexcept
{
    entries[static_cast<std::size_t> (controller)].store (entry, std::memory_order_relaxed);
}

void ControllerMap::clear () noexcept
{
    for (int c = 0; c < numControllers; ++c)
        store (c, none);
}

void ControllerMap::setStandard () noexcept
{
    clear ();

    for (int k = 0; k < numDrawbars; ++k)
    {
        store (firstUpperDrawbarController + k, indexOf (upperDrawbar (k)));
        store (firstLowerDrawbarController + k, indexOf (lowerDrawbar (k)));
    }

    store (firstPedalDrawbarController, indexOf (ParameterId::pedaldrawbar0));
    store (firstPedalDrawbarController + 1, indexOf (ParameterId::pedaldrawbar1));
    store (midi::channelVolume, indexOf (ParameterId::volume));
    store (midi::expressionPedal, indexOf (ParameterId::expression));
}

bool ControllerMap::isStandard () const noexcept
{
    const ControllerMap standard;

    for (int c = 0; c < numControllers; ++c)
        if (entries[static_cast<std::size_t> (c)].load () != standard.entries[static_cast<std::size_t> (c)].load ())
            return false;

    return true;
}

bool ControllerMap::isEmpty () const noexcept
{
    for (const auto& entry : entries)
        if (entry.load () != none)
            return false;

    return true;
}

void ControllerMap::copyFrom (const ControllerMap& other) noexcept
{
    for (int c = 0; c < numControllers; ++c)
        store (c, other.entries[static_cast<std::size_t> (c)].load ());
}

int ControllerMap::parameterOf (int controller) const noexcept
{
    if (controller < 0 || controller >= numControllers)
        return none;

    const int entry = entries[static_cast<std::size_t> (controller)].load (std::memory_order_relaxed);
    return entry == none ? none : (entry & ~invertedFlag);
}

bool ControllerMap::isInverted (int controller) const noexcept
{
    if (controller < 0 || controller >= numControllers)
        return false;

    const int entry = entries[static_cast<std::size_t> (controller)].load (std::memory_order_relaxed);
    return entry != none && (entry & invertedFlag) != 0;
}

int ControllerMap::controllerOf (ParameterId id) const noexcept
{
    for (int c = 0; c < numControllers; ++c)
        if (parameterOf (c) == indexOf (id))
            return c;

    return none;
}

bool ControllerMap::assign (int controller, ParameterId id, bool inverted) noexcept
{
    if (!isAssignable (controller) || indexOf (id) < 0 || indexOf (id) >= numParameters)
        return false;

    forget (id);
    store (controller, indexOf (id) | (inverted ? invertedFlag : 0));
    return true;
}

void ControllerMap::forget (ParameterId id) noexcept
{
    for (int c = 0; c < numControllers; ++c)
        if (parameterOf (c) == indexOf (id))
            store (c, none);
}

void ControllerMap::setInverted (ParameterId id, bool inverted) noexcept
{
    const int c = controllerOf (id);

    if (c >= 0)
        store (c, indexOf (id) | (inverted ? invertedFlag : 0));
}

int ControllerMap::take (int controller) noexcept
{
    if (!isAssignable (controller))
        return none;

    const int target = learnTarget.exchange (none);

    if (target >= 0 && target < numParameters)
        assign (controller, static_cast<ParameterId> (target));

    return parameterOf (controller);
}

std::string ControllerMap::toText () const
{
    std::string text;

    for (int c = 0; c < numControllers; ++c)
    {
        const int p = parameterOf (c);

        if (p < 0)
            continue;

        if (!text.empty ())
            text += ' ';

        text += std::to_string (c);
        text += isInverted (c) ? "=~" : "=";
        text += parameterTable[static_cast<std::size_t> (p)].id;
    }

    return text;
}

void ControllerMap::setFromText (const char* text) noexcept
{
    clear ();

    if (text == nullptr)
        return;

    const char* p = text;

    while (*p != 0)
    {
        while (isSpace (*p))
            ++p;

        if (*p == 0)
            break;

        // Controller number, saturated so that any length of digits stays in range.
        int controller = 0;
        int digits = 0;

        for (; *p >= '0' && *p <= '9'; ++p, ++digits)
            controller = std::min (controller * 10 + (*p - '0'), 100000);

        bool good = digits > 0 && *p == '=';

        if (good)
            ++p;

        const bool inverted = good && *p == '~';

        if (inverted)
            ++p;

        char id[maxIdLength + 1];
        int length = 0;

        for (; *p != 0 && !isSpace (*p); ++p)
            if (length <= maxIdLength)
                id[std::min (length++, maxIdLength)] = *p;

        good = good && length > 0 && length <= maxIdLength;

        if (!good)
            continue;

        id[length] = 0;
        const int parameter = parameterIndex (id);

        if (parameter < 0 || !isAssignable (controller) || parameterOf (controller) >= 0
            || controllerOf (static_cast<ParameterId> (parameter)) >= 0)
            continue;

        store (controller, parameter | (inverted ? invertedFlag : 0));
    }
}

float controllerToValue (ParameterId id, int value) noexcept
{
    const int v = std::clamp (value, 0, midi::maxValue);
    const auto& info = parameterInfo (id);
    const float position = static_cast<float> (v) / static_cast<float> (midi::maxValue);

    if (isDrawbar (id))
        return 8.0f * (1.0f - position);

    if (id == ParameterId::volume)
    {
        if (v == 0)
            return info.minimum;

        return std::max (info.minimum, 40.0f * std::log10 (position));
    }

    switch (info.kind)
    {
        case ParameterKind::toggle:
            return v >= midi::switchOnValue ? 1.0f : 0.0f;

        case ParameterKind::integer:
        case ParameterKind::choice:
            return std::round (info.minimum + (info.maximum - info.minimum) * position);

        case ParameterKind::continuous:
        default:
            return info.minimum + (info.maximum - info.minimum) * position;
    }
}

} // namespace quarbell
