#include "midi/ControllerMap.h"

#include "Organ.h"

#include <algorithm>
#include <cmath>

namespace quarbell
{

namespace
{
constexpr int maxIdLength = 63;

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

void change (OrganSettings& settings, ParameterId id, float value, OrganListener* listener) noexcept
{
    settings[id] = value;

    if (listener != nullptr)
        listener->organChangedParameter (id, value);
}

enum class PedalMode
{
    toggle,
    momentary,
    off
};
} // namespace

bool ControllerMap::isAssignable (int controller) noexcept
{
    return controller >= 0 && controller < 120 && controller != 0 && controller != 32 && controller != 1
        && controller != 64;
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
        store (12 + k, indexOf (upperDrawbar (k)));
        store (21 + k, indexOf (lowerDrawbar (k)));
    }

    store (33, indexOf (ParameterId::pedaldrawbar0));
    store (34, indexOf (ParameterId::pedaldrawbar1));
    store (7, indexOf (ParameterId::volume));
    store (11, indexOf (ParameterId::expression));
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
    const int v = std::clamp (value, 0, 127);
    const auto& info = parameterInfo (id);
    const float position = static_cast<float> (v) / 127.0f;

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
            return v >= 64 ? 1.0f : 0.0f;

        case ParameterKind::integer:
        case ParameterKind::choice:
            return std::round (info.minimum + (info.maximum - info.minimum) * position);

        case ParameterKind::continuous:
        default:
            return info.minimum + (info.maximum - info.minimum) * position;
    }
}

float expressionGain (float expression) noexcept
{
    if (expression >= 1.0f)
        return 1.0f;

    const float closed = 1.0f - std::max (expression, 0.0f);
    return std::pow (10.0f, swellFloorDecibels * closed / 20.0f);
}

float volumeGain (float decibels) noexcept
{
    const auto& range = parameterInfo (ParameterId::volume);

    if (decibels == 0.0f)
        return 1.0f;

    return std::pow (10.0f, std::clamp (decibels, range.minimum, range.maximum) / 20.0f);
}

void MidiControl::prepare (double sampleRate) noexcept
{
    swell.prepare (sampleRate);
    volume.prepare (sampleRate);
    reset ();
}

void MidiControl::reset () noexcept
{
    sustainDown = false;
    swell.reset ();
    volume.reset ();
}

void MidiControl::controller (int number, int value, OrganSettings& settings, OrganListener* listener) noexcept
{
    if (number == sustainController)
    {
        const bool down = value >= 64;
        const bool pressed = down && !sustainDown;
        const bool released = !down && sustainDown;
        sustainDown = down;

        const auto mode = static_cast<PedalMode> (static_cast<int> (settings[ParameterId::sustainPedal] + 0.5f));
        const bool fast = settings.isOn (ParameterId::FastLeslie);

        if (mode == PedalMode::toggle && pressed)
            change (settings, ParameterId::FastLeslie, fast ? 0.0f : 1.0f, listener);
        else if (mode == PedalMode::momentary && (pressed || released) && fast != down)
            change (settings, ParameterId::FastLeslie, down ? 1.0f : 0.0f, listener);

        return;
    }

    const int parameter = controllerMap.take (number);

    if (parameter < 0)
        return;

    const auto id = static_cast<ParameterId> (parameter);
    const int position = controllerMap.isInverted (number) ? 127 - value : value;
    change (settings, id, controllerToValue (id, position), listener);
}

void MidiControl::programChange (int program, OrganSettings& settings, OrganListener* listener) noexcept
{
    const auto* table = programs.load ();

    if (table == nullptr || program < 0 || program >= numFactoryPresets)
        return;

    const auto k = static_cast<std::size_t> (program);

    for (int i = 0; i < numParameters; ++i)
        if (table->sets[k][static_cast<std::size_t> (i)])
        {
            const auto id = static_cast<ParameterId> (i);
            change (settings, id, table->values[k][id], listener);
        }
}

void MidiControl::applySwell (float* upper, float* lower, int numSamples, const OrganSettings& settings) noexcept
{
    swell.apply (upper, lower, numSamples, expressionGain (settings[ParameterId::expression]));
}

void MidiControl::applyVolume (float* left, float* right, int numSamples, const OrganSettings& settings) noexcept
{
    volume.apply (left, right, numSamples, volumeGain (settings[ParameterId::volume]));
}

} // namespace quarbell
