#include "midi/ControllerMap.h"

#include "stages/generator/OrganTables.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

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

// Ranges are kept in hundredths of the parameter's unit above its minimum.
constexpr double rangeSteps = 100.0;
constexpr int maxRangeStep = 0xffff;

static_assert (
    []
    {
        for (const auto& info : parameterTable)
            if ((info.maximum - info.minimum) * rangeSteps > maxRangeStep)
                return false;
        return true;
    }());

// The packed entry: bit 0 assigned, 1-7 controller, 8-12 channel, 13-15
// mode, 16 inverted, 17 has a range, 18-33 and 34-49 the range's ends.
constexpr uint64_t assignedBit = 1;
constexpr int controllerShift = 1;
constexpr int channelShift = 8;
constexpr int modeShift = 13;
constexpr uint64_t invertedBit = uint64_t { 1 } << 16;
constexpr uint64_t rangeBit = uint64_t { 1 } << 17;
constexpr int fromShift = 18;
constexpr int toShift = 34;

std::size_t controllerBits (uint64_t packed) noexcept
{
    return static_cast<std::size_t> ((packed >> controllerShift) & 0x7f);
}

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

int rangeStep (ParameterId id, float value) noexcept
{
    return static_cast<int> (std::lround ((static_cast<double> (value) - parameterInfo (id).minimum) * rangeSteps));
}

float rangeValue (ParameterId id, uint64_t step) noexcept
{
    return static_cast<float> (parameterInfo (id).minimum + static_cast<double> (step) / rangeSteps);
}

// A value in the parameter's range, whole where the parameter is.
float finished (ParameterId id, float value) noexcept
{
    const auto& info = parameterInfo (id);

    switch (info.kind)
    {
        case ParameterKind::toggle:
            value = value >= 0.5f ? 1.0f : 0.0f;
            break;
        case ParameterKind::integer:
        case ParameterKind::choice:
            value = std::round (value);
            break;
        case ParameterKind::continuous:
        default:
            break;
    }

    return std::clamp (value, info.minimum, info.maximum);
}

// What controller 0 and 127 reach through the entry, before inverting.
std::pair<float, float> endsOf (ParameterId id, const ControllerEntry& entry) noexcept
{
    if (entry.hasRange)
        return { entry.from, entry.to };

    return { controllerToValue (id, 0), controllerToValue (id, midi::maxValue) };
}

// An encoder's step, in ticks: positive turns toward the 127 end.
int relativeTicks (ControllerMode mode, int value) noexcept
{
    switch (mode)
    {
        case ControllerMode::relativeTwos:
            return value < 64 ? value : value - 128;
        case ControllerMode::relativeOffset:
            return value - 64;
        case ControllerMode::relativeSign:
            return (value & 64) != 0 ? -(value & 63) : value & 63;
        default:
            return 0;
    }
}

bool readInt (std::string_view text, int& value) noexcept
{
    const auto [end, error] = std::from_chars (text.data (), text.data () + text.size (), value);
    return error == std::errc () && end == text.data () + text.size ();
}

std::string numberText (float value)
{
    char buffer[32];
    std::snprintf (buffer, sizeof (buffer), "%.2f", static_cast<double> (value));
    std::string text = buffer;

    while (text.back () == '0')
        text.pop_back ();

    if (text.back () == '.')
        text.pop_back ();

    return text == "-0" ? "0" : text;
}

} // namespace

bool ControllerEntry::operator== (const ControllerEntry& other) const noexcept
{
    if (controller != other.controller)
        return false;

    return !isAssigned ()
        || (channel == other.channel && inverted == other.inverted && mode == other.mode && hasRange == other.hasRange
            && (!hasRange || (from == other.from && to == other.to)));
}

bool ControllerMap::isAssignable (int controller) noexcept
{
    return controller >= 0 && controller < midi::firstChannelMode && controller != midi::bankSelect
        && controller != midi::bankSelectLsb && controller != midi::modulationWheel && controller != midi::sustainPedal;
}

bool ControllerMap::isValid (ParameterId id, const ControllerEntry& entry) noexcept
{
    if (indexOf (id) < 0 || indexOf (id) >= numParameters || !isAssignable (entry.controller))
        return false;

    if (entry.channel < ControllerEntry::anyChannel || entry.channel > 16)
        return false;

    if (static_cast<int> (entry.mode) >= numControllerModes)
        return false;

    if (!entry.hasRange)
        return true;

    const auto inside = [&] (float v)
    {
        const int step = std::isfinite (v) ? rangeStep (id, v) : -1;
        const auto& info = parameterInfo (id);
        return step >= 0 && step <= std::lround ((info.maximum - info.minimum) * rangeSteps);
    };

    return inside (entry.from) && inside (entry.to);
}

ControllerMap::Packed ControllerMap::pack (ParameterId id, const ControllerEntry& entry) noexcept
{
    if (!entry.isAssigned ())
        return 0;

    Packed p = assignedBit;
    p |= static_cast<Packed> (entry.controller) << controllerShift;
    p |= static_cast<Packed> (entry.channel) << channelShift;
    p |= static_cast<Packed> (entry.mode) << modeShift;

    if (entry.inverted)
        p |= invertedBit;

    if (entry.hasRange)
    {
        p |= rangeBit;
        p |= static_cast<Packed> (rangeStep (id, entry.from)) << fromShift;
        p |= static_cast<Packed> (rangeStep (id, entry.to)) << toShift;
    }

    return p;
}

ControllerEntry ControllerMap::unpack (ParameterId id, Packed p) noexcept
{
    ControllerEntry entry;

    if ((p & assignedBit) == 0)
        return entry;

    entry.controller = static_cast<int> ((p >> controllerShift) & 0x7f);
    entry.channel = static_cast<int> ((p >> channelShift) & 0x1f);
    entry.mode = static_cast<ControllerMode> ((p >> modeShift) & 0x7);
    entry.inverted = (p & invertedBit) != 0;
    entry.hasRange = (p & rangeBit) != 0;

    if (entry.hasRange)
    {
        entry.from = rangeValue (id, (p >> fromShift) & maxRangeStep);
        entry.to = rangeValue (id, (p >> toShift) & maxRangeStep);
    }

    return entry;
}

void ControllerMap::store (ParameterId id, Packed packed) noexcept
{
    const auto bit = uint64_t { 1 } << indexOf (id);
    const Packed old = entries[static_cast<std::size_t> (indexOf (id))].exchange (packed, std::memory_order_relaxed);

    if ((packed & assignedBit) != 0)
        users[controllerBits (packed)].fetch_or (bit, std::memory_order_relaxed);

    if ((old & assignedBit) != 0 && (controllerBits (old) != controllerBits (packed) || (packed & assignedBit) == 0))
        users[controllerBits (old)].fetch_and (~bit, std::memory_order_relaxed);
}

ControllerMap::Packed ControllerMap::load (int parameter) const noexcept
{
    return entries[static_cast<std::size_t> (parameter)].load (std::memory_order_relaxed);
}

void ControllerMap::clear () noexcept
{
    for (int p = 0; p < numParameters; ++p)
        store (static_cast<ParameterId> (p), 0);
}

void ControllerMap::setStandard () noexcept
{
    clear ();

    for (int k = 0; k < numDrawbars; ++k)
    {
        assign (firstUpperDrawbarController + k, upperDrawbar (k));
        assign (firstLowerDrawbarController + k, lowerDrawbar (k));
    }

    assign (firstPedalDrawbarController, ParameterId::pedaldrawbar0);
    assign (firstPedalDrawbarController + 1, ParameterId::pedaldrawbar1);
    assign (midi::channelVolume, ParameterId::volume);
    assign (midi::expressionPedal, ParameterId::expression);
}

bool ControllerMap::operator== (const ControllerMap& other) const noexcept
{
    for (int p = 0; p < numParameters; ++p)
        if (load (p) != other.load (p))
            return false;

    return true;
}

bool ControllerMap::isStandard () const noexcept
{
    return *this == ControllerMap ();
}

bool ControllerMap::isEmpty () const noexcept
{
    for (int p = 0; p < numParameters; ++p)
        if (load (p) != 0)
            return false;

    return true;
}

void ControllerMap::copyFrom (const ControllerMap& other) noexcept
{
    for (int p = 0; p < numParameters; ++p)
        store (static_cast<ParameterId> (p), other.load (p));
}

ControllerEntry ControllerMap::entryOf (ParameterId id) const noexcept
{
    if (indexOf (id) < 0 || indexOf (id) >= numParameters)
        return {};

    return unpack (id, load (indexOf (id)));
}

int ControllerMap::parameterFor (int channel, int controller) const noexcept
{
    if (controller < 0 || controller >= numControllers)
        return -1;

    return find (channel, controller).parameter;
}

ControllerMap::Match ControllerMap::find (int channel, int controller) const noexcept
{
    const Packed wanted = assignedBit | (static_cast<Packed> (controller & 0x7f) << controllerShift);
    const Packed mask = assignedBit | (Packed { 0x7f } << controllerShift);

    // Only the parameters this controller is given to; the entry itself
    // decides, should an edit be under way.
    for (uint64_t candidates = users[static_cast<std::size_t> (controller & 0x7f)].load (std::memory_order_relaxed);
         candidates != 0; candidates &= candidates - 1)
    {
        const int p = __builtin_ctzll (candidates);
        const Packed packed = load (p);

        if ((packed & mask) != wanted)
            continue;

        const auto entry = unpack (static_cast<ParameterId> (p), packed);

        if (entry.hears (channel))
            return { p, entry };
    }

    return {};
}

bool ControllerMap::isInverted (int controller) const noexcept
{
    const int p = parameterOf (controller);
    return p >= 0 && entryOf (static_cast<ParameterId> (p)).inverted;
}

void ControllerMap::release (ParameterId id, const ControllerEntry& entry) noexcept
{
    for (int p = 0; p < numParameters; ++p)
    {
        if (p == indexOf (id))
            continue;

        const auto other = unpack (static_cast<ParameterId> (p), load (p));
        const bool sameChannels = other.channel == ControllerEntry::anyChannel
            || entry.channel == ControllerEntry::anyChannel || other.channel == entry.channel;

        if (other.controller == entry.controller && sameChannels)
            store (static_cast<ParameterId> (p), 0);
    }
}

bool ControllerMap::assign (ParameterId id, const ControllerEntry& entry) noexcept
{
    if (!isValid (id, entry))
        return false;

    release (id, entry);
    store (id, pack (id, entry));
    return true;
}

bool ControllerMap::assign (int controller, ParameterId id, bool inverted) noexcept
{
    ControllerEntry entry;
    entry.controller = controller;
    entry.inverted = inverted;
    return assign (id, entry);
}

void ControllerMap::forget (ParameterId id) noexcept
{
    if (indexOf (id) >= 0 && indexOf (id) < numParameters)
        store (id, 0);
}

void ControllerMap::setInverted (ParameterId id, bool inverted) noexcept
{
    auto entry = entryOf (id);
    entry.inverted = inverted;

    if (entry.isAssigned ())
        assign (id, entry);
}

void ControllerMap::setMode (ParameterId id, ControllerMode mode) noexcept
{
    auto entry = entryOf (id);
    entry.mode = mode;

    if (entry.isAssigned ())
        assign (id, entry);
}

bool ControllerMap::setChannel (ParameterId id, int channel) noexcept
{
    auto entry = entryOf (id);
    entry.channel = channel;
    return entry.isAssigned () && assign (id, entry);
}

bool ControllerMap::setRange (ParameterId id, float from, float to) noexcept
{
    auto entry = entryOf (id);
    entry.hasRange = true;
    entry.from = from;
    entry.to = to;
    return entry.isAssigned () && assign (id, entry);
}

void ControllerMap::clearRange (ParameterId id) noexcept
{
    auto entry = entryOf (id);
    entry.hasRange = false;

    if (entry.isAssigned ())
        assign (id, entry);
}

ControllerMap::Match ControllerMap::take (int channel, int controller) noexcept
{
    if (!isAssignable (controller))
        return {};

    // Only a message that may finish a learn pays for the exchange.
    if (learnTarget.load (std::memory_order_relaxed) >= 0)
    {
        const int target = learnTarget.exchange (-1);

        if (target >= 0 && target < numParameters)
            assign (controller, static_cast<ParameterId> (target));
    }

    return find (channel, controller);
}

std::string controllerOptionsText (const ControllerEntry& entry, char separator)
{
    std::string text;

    if (entry.channel != ControllerEntry::anyChannel)
        text += separator + std::string ("channel=") + std::to_string (entry.channel);

    if (entry.mode != ControllerMode::absolute)
        text += separator + std::string ("mode=") + controllerModeNames[static_cast<std::size_t> (entry.mode)];

    if (entry.hasRange)
        text += separator + std::string ("range=") + numberText (entry.from) + ".." + numberText (entry.to);

    return text;
}

bool readControllerOption (std::string_view word, ParameterId id, ControllerEntry& entry) noexcept
{
    if (word == "invert")
    {
        entry.inverted = true;
        return true;
    }

    const auto equals = word.find ('=');

    if (equals == std::string_view::npos)
        return false;

    const auto name = word.substr (0, equals);
    const auto value = word.substr (equals + 1);

    if (name == "channel")
    {
        if (value == "any")
        {
            entry.channel = ControllerEntry::anyChannel;
            return true;
        }

        int channel = 0;
        return readInt (value, channel) && channel >= 1 && channel <= 16 && (entry.channel = channel, true);
    }

    if (name == "mode")
    {
        for (std::size_t m = 0; m < controllerModeNames.size (); ++m)
            if (value == controllerModeNames[m])
            {
                entry.mode = static_cast<ControllerMode> (m);
                return true;
            }

        return false;
    }

    if (name == "range")
    {
        const auto dots = value.find ("..");
        ControllerEntry ranged = entry;
        ranged.hasRange = true;

        if (dots == std::string_view::npos || !readRangeNumber (value.substr (0, dots), ranged.from)
            || !readRangeNumber (value.substr (dots + 2), ranged.to))
            return false;

        ranged.controller = ranged.isAssigned () ? ranged.controller : midi::channelVolume;

        if (!ControllerMap::isValid (id, ranged))
            return false;

        entry.hasRange = true;
        entry.from = ranged.from;
        entry.to = ranged.to;
        return true;
    }

    return false;
}

std::string ControllerMap::toText () const
{
    struct Item
    {
        int controller, channel, parameter;
    };

    std::array<Item, numParameters> items {};
    int count = 0;

    for (int p = 0; p < numParameters; ++p)
    {
        const auto entry = entryOf (static_cast<ParameterId> (p));

        if (entry.isAssigned ())
            items[static_cast<std::size_t> (count++)] = { entry.controller, entry.channel, p };
    }

    std::sort (items.begin (), items.begin () + count,
        [] (const Item& a, const Item& b)
        { return a.controller != b.controller ? a.controller < b.controller : a.channel < b.channel; });

    std::string text;

    for (int i = 0; i < count; ++i)
    {
        const auto& item = items[static_cast<std::size_t> (i)];
        const auto entry = entryOf (static_cast<ParameterId> (item.parameter));

        if (!text.empty ())
            text += ' ';

        text += std::to_string (item.controller);
        text += entry.inverted ? "=~" : "=";
        text += parameterTable[static_cast<std::size_t> (item.parameter)].id;
        text += controllerOptionsText (entry, ',');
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
        ControllerEntry entry;
        entry.controller = 0;
        int digits = 0;

        for (; *p >= '0' && *p <= '9'; ++p, ++digits)
            entry.controller = std::min (entry.controller * 10 + (*p - '0'), 100000);

        bool good = digits > 0 && *p == '=';

        if (good)
            ++p;

        entry.inverted = good && *p == '~';

        if (entry.inverted)
            ++p;

        // The ID, then options after commas, up to the next space.
        const char* word = p;

        for (; *p != 0 && !isSpace (*p); ++p)
        {
        }

        const std::string_view token (word, static_cast<std::size_t> (p - word));
        const auto idEnd = std::min (token.find (','), token.size ());
        good = good && idEnd > 0 && idEnd <= static_cast<std::size_t> (maxIdLength);

        if (!good)
            continue;

        char id[maxIdLength + 1];
        std::copy (token.begin (), token.begin () + static_cast<std::ptrdiff_t> (idEnd), id);
        id[idEnd] = 0;
        const int parameter = parameterIndex (id);

        if (parameter < 0)
            continue;

        const auto pid = static_cast<ParameterId> (parameter);

        for (auto rest = token.substr (idEnd); good && !rest.empty ();)
        {
            rest.remove_prefix (1);
            const auto next = std::min (rest.find (','), rest.size ());
            const auto option = rest.substr (0, next);
            good = option != "invert" && readControllerOption (option, pid, entry);
            rest.remove_prefix (next);
        }

        if (!good || !isValid (pid, entry) || entryOf (pid).isAssigned ())
            continue;

        // A controller already taken on one of the entry's channels keeps its first parameter.
        bool taken = false;

        for (int q = 0; q < numParameters && !taken; ++q)
        {
            const auto other = entryOf (static_cast<ParameterId> (q));
            taken = other.controller == entry.controller
                && (other.channel == ControllerEntry::anyChannel || entry.channel == ControllerEntry::anyChannel
                    || other.channel == entry.channel);
        }

        if (!taken)
            store (pid, pack (pid, entry));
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

std::optional<float> controllerMessageValue (
    ParameterId id, const ControllerEntry& entry, int value, float current) noexcept
{
    const int v = std::clamp (value, 0, midi::maxValue);
    const bool pressed = v >= midi::switchOnValue;
    auto [at0, at127] = endsOf (id, entry);

    if (entry.inverted && entry.mode != ControllerMode::absolute)
        std::swap (at0, at127);

    switch (entry.mode)
    {
        case ControllerMode::absolute:
        {
            const int position = entry.inverted ? midi::maxValue - v : v;

            if (!entry.hasRange)
                return controllerToValue (id, position);

            const float fraction = static_cast<float> (position) / static_cast<float> (midi::maxValue);
            return finished (id, at0 + (at127 - at0) * fraction);
        }

        case ControllerMode::relativeTwos:
        case ControllerMode::relativeOffset:
        case ControllerMode::relativeSign:
        {
            const int ticks = relativeTicks (entry.mode, v);
            const bool whole = parameterInfo (id).kind != ParameterKind::continuous;
            const float span = at127 - at0;
            const float step = whole ? (span < 0.0f ? -1.0f : 1.0f) : span / static_cast<float> (midi::maxValue);
            const float moved = std::clamp (
                current + step * static_cast<float> (ticks), std::min (at0, at127), std::max (at0, at127));
            return finished (id, moved);
        }

        case ControllerMode::toggle:
        {
            if (!pressed)
                return std::nullopt;

            const bool atFarEnd = std::abs (current - at127) < std::abs (current - at0);
            return finished (id, atFarEnd ? at0 : at127);
        }

        case ControllerMode::momentary:
        default:
            return finished (id, pressed ? at127 : at0);
    }
}

bool readRangeNumber (std::string_view text, float& value) noexcept
{
    // Plain decimal numbers only: from_chars for float is not in every
    // standard library yet, so read them through a bounded copy.
    char buffer[32];

    if (text.empty () || text.size () >= sizeof (buffer))
        return false;

    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+'))
            return false;

    std::copy (text.begin (), text.end (), buffer);
    buffer[text.size ()] = 0;
    char* end = nullptr;
    value = std::strtof (buffer, &end);
    return end == buffer + text.size () && std::isfinite (value);
}

} // namespace quarbell
