#pragma once

#include "Parameters.h"
#include "midi/MidiNumbers.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarbell
{

// How a controller's value reaches its parameter.
enum class ControllerMode : uint8_t
{
    absolute, // the value is the position: 0 and 127 reach the two ends
    relativeTwos, // endless encoder, two's complement: 1..63 up, 127..65 down
    relativeOffset, // endless encoder, binary offset: 64 is no change
    relativeSign, // endless encoder, sign and magnitude: 1..63 up, 65..127 down
    toggle, // a button: each value from 64 flips between the two ends
    momentary // a button: the far end while held (64 and up), the near end otherwise
};

inline constexpr int numControllerModes = 6;

// The names of the modes in saved maps and map files, by mode.
inline constexpr std::array<const char*, numControllerModes> controllerModeNames { "absolute", "relative-twos",
    "relative-offset", "relative-sign", "toggle", "momentary" };

// One parameter's controller.
struct ControllerEntry
{
    static constexpr int anyChannel = 0;

    int controller = -1; // -1: the parameter has no controller
    int channel = anyChannel; // 1 to 16, or any
    bool inverted = false; // runs the other way: 127 reaches what 0 did
    ControllerMode mode = ControllerMode::absolute;
    // The parameter values controller 0 and 127 reach. Without a range the
    // parameter's own law holds (see controllerToValue).
    bool hasRange = false;
    float from = 0.0f;
    float to = 0.0f;

    bool isAssigned () const noexcept { return controller >= 0; }
    // Whether a message on this channel (1 to 16) is the entry's.
    bool hears (int messageChannel) const noexcept { return channel == anyChannel || channel == messageChannel; }
    bool operator== (const ControllerEntry& other) const noexcept;
};

// Which MIDI controller moves which parameter: per parameter at most one
// controller, on one channel or any, with its direction, range and mode. A
// message's channel and controller find at most one parameter: entries for
// the same controller hear different channels. Fixed size and lock-free: the
// editor edits the map and starts learning on the message thread, the organ
// reads it and finishes learning on the audio thread.
class ControllerMap
{
public:
    static constexpr int numControllers = midi::numControllers;

    // The map a new instance starts with: drawbars on 12-20 (upper), 21-29
    // (lower) and 33-34 (pedal), volume on 7, expression on 11, any channel.
    ControllerMap () noexcept { setStandard (); }

    void setStandard () noexcept;
    void clear () noexcept;
    bool isStandard () const noexcept;
    bool isEmpty () const noexcept;

    // The parameter index a message of this controller on this channel
    // (1 to 16) moves, or -1.
    int parameterFor (int channel, int controller) const noexcept;
    // The parameter index a controller moves on channel 1, or -1.
    int parameterOf (int controller) const noexcept { return parameterFor (1, controller); }
    // Whether the entry a controller's messages on channel 1 reach runs inverted.
    bool isInverted (int controller) const noexcept;
    // The controller of a parameter, or -1.
    int controllerOf (ParameterId id) const noexcept { return entryOf (id).controller; }
    ControllerEntry entryOf (ParameterId id) const noexcept;

    // Gives the parameter this entry. Any other parameter whose controller
    // is the same on a channel the entry hears loses it. False, with the map
    // unchanged, for an entry that is not valid (see isValid).
    bool assign (ParameterId id, const ControllerEntry& entry) noexcept;
    // Gives the parameter this controller on any channel, absolute.
    bool assign (int controller, ParameterId id, bool inverted = false) noexcept;
    void forget (ParameterId id) noexcept;
    // Edit an assigned parameter's entry; nothing for a parameter without one.
    void setInverted (ParameterId id, bool inverted) noexcept;
    void setMode (ParameterId id, ControllerMode mode) noexcept;
    bool setChannel (ParameterId id, int channel) noexcept;
    bool setRange (ParameterId id, float from, float to) noexcept;
    void clearRange (ParameterId id) noexcept;

    // Bank select, the modulation wheel and the sustain pedal keep their
    // own meaning, and 120-127 are channel mode messages.
    static bool isAssignable (int controller) noexcept;
    // An assignable controller, a channel of 0 to 16, a known mode, and a
    // range (if any) inside the parameter's own, at a resolution of 0.01.
    static bool isValid (ParameterId id, const ControllerEntry& entry) noexcept;

    // The next assignable controller that moves becomes the parameter's.
    void learn (ParameterId id) noexcept { learnTarget.store (indexOf (id)); }
    void cancelLearning () noexcept { learnTarget.store (-1); }
    // The parameter waiting for a controller, or -1.
    int learningParameter () const noexcept { return learnTarget.load (); }

    struct Match
    {
        int parameter = -1;
        ControllerEntry entry;
    };

    // Audio thread: the parameter a controller's message moves and its
    // entry, after finishing a pending learn with it; parameter -1 for none.
    Match take (int channel, int controller) noexcept;

    // Saved form: entries separated by spaces, in controller then channel
    // order: "cc=id", "cc=~id" inverted, then ",channel=N", ",mode=NAME" and
    // ",range=FROM..TO" where they differ from the plain entry; "" for an
    // empty map. Maps without the later options read the same as before.
    std::string toText () const;
    // Reads the saved form, skipping anything malformed: numbers out of
    // range, unknown IDs or options, controllers or parameters named twice
    // (the first counts), garbage between entries. Never reads past the
    // terminator.
    void setFromText (const char* text) noexcept;

    void copyFrom (const ControllerMap& other) noexcept;
    bool operator== (const ControllerMap& other) const noexcept;

private:
    using Packed = uint64_t;
    static_assert (std::atomic<Packed>::is_always_lock_free);

    Match find (int channel, int controller) const noexcept;
    static Packed pack (ParameterId id, const ControllerEntry& entry) noexcept;
    static ControllerEntry unpack (ParameterId id, Packed packed) noexcept;
    // Frees the controller on every channel the entry hears, from parameters other than id.
    void release (ParameterId id, const ControllerEntry& entry) noexcept;
    void store (ParameterId id, Packed packed) noexcept;
    Packed load (int parameter) const noexcept;

    std::array<std::atomic<Packed>, numParameters> entries {};
    // Per controller, a bit for each parameter whose entry names it.
    std::array<std::atomic<uint64_t>, numControllers> users {};
    static_assert (numParameters <= 64);
    std::atomic<int> learnTarget { -1 };
};

// A controller position (0 to 127) in a parameter's own range. Drawbars
// run 127 = pulled out (0) to 0 = pushed in (8); volume follows the usual
// fader law, 40 log10 (v / 127) dB, which gives 0 dB at 127 and reaches
// the floor of -60 dB at 4; switches are on from 64; everything else is
// linear across its range.
float controllerToValue (ParameterId id, int value) noexcept;

// The parameter value a message with this value sets through the entry,
// from the parameter's current value (relative and toggle modes move from
// it); nothing when the message leaves the parameter alone (a button let go
// in toggle mode).
std::optional<float> controllerMessageValue (
    ParameterId id, const ControllerEntry& entry, int value, float current) noexcept;

// Reads one option word of a saved entry or a map file line ("invert",
// "channel=N" or "channel=any", "mode=NAME", "range=FROM..TO") into entry.
// False for a word that is not one, or a value out of range.
bool readControllerOption (std::string_view word, ParameterId id, ControllerEntry& entry) noexcept;

// A finite plain decimal number, as range= takes its ends.
bool readRangeNumber (std::string_view text, float& value) noexcept;

// The option words that describe how an entry differs from a plain one
// (any channel, absolute, no range), each preceded by separator; "invert"
// is left to the caller.
std::string controllerOptionsText (const ControllerEntry& entry, char separator);

} // namespace quarbell
