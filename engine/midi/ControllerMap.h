#pragma once

#include "Parameters.h"
#include "midi/MidiNumbers.h"

#include <array>
#include <atomic>
#include <string>

namespace quarbell
{

// Which MIDI controller moves which parameter, on any channel. Fixed size
// and lock-free: the editor edits it and starts learning on the message
// thread, the organ reads it and finishes learning on the audio thread.
// A parameter has at most one controller.
class ControllerMap
{
public:
    static constexpr int numControllers = midi::numControllers;

    // The map a new instance starts with: drawbars on 12-20 (upper), 21-29
    // (lower) and 33-34 (pedal), volume on 7, expression on 11.
    ControllerMap () noexcept { setStandard (); }

    void setStandard () noexcept;
    void clear () noexcept;
    bool isStandard () const noexcept;
    bool isEmpty () const noexcept;

    // The parameter index a controller drives, or -1.
    int parameterOf (int controller) const noexcept;
    bool isInverted (int controller) const noexcept;
    // The controller of a parameter, or -1.
    int controllerOf (ParameterId id) const noexcept;

    // Gives the parameter this controller (and no other); false for a
    // controller that cannot be assigned.
    bool assign (int controller, ParameterId id, bool inverted = false) noexcept;
    void forget (ParameterId id) noexcept;
    void setInverted (ParameterId id, bool inverted) noexcept;

    // Bank select, the modulation wheel and the sustain pedal keep their
    // own meaning, and 120-127 are channel mode messages.
    static bool isAssignable (int controller) noexcept;

    // The next assignable controller that moves becomes the parameter's.
    void learn (ParameterId id) noexcept { learnTarget.store (indexOf (id)); }
    void cancelLearning () noexcept { learnTarget.store (-1); }
    // The parameter waiting for a controller, or -1.
    int learningParameter () const noexcept { return learnTarget.load (); }

    // Audio thread: the parameter a controller's message moves, after
    // finishing a pending learn with it; -1 for none.
    int take (int controller) noexcept;

    // Saved form: "cc=id" per entry, "cc=~id" inverted, separated by spaces,
    // in controller order; "" for an empty map.
    std::string toText () const;
    // Reads the saved form, skipping anything malformed: numbers out of
    // range, unknown IDs, controllers or parameters named twice (the first
    // counts), garbage between entries. Never reads past the terminator.
    void setFromText (const char* text) noexcept;

    void copyFrom (const ControllerMap& other) noexcept;

private:
    static constexpr int invertedFlag = 0x1000;
    static constexpr int none = -1;

    void store (int controller, int entry) noexcept;

    std::array<std::atomic<int>, numControllers> entries {};
    std::atomic<int> learnTarget { -1 };
};

// A controller position (0 to 127) in a parameter's own range. Drawbars
// run 127 = pulled out (0) to 0 = pushed in (8); volume follows the usual
// fader law, 40 log10 (v / 127) dB, which gives 0 dB at 127 and reaches
// the floor of -60 dB at 4; switches are on from 64; everything else is
// linear across its range.
float controllerToValue (ParameterId id, int value) noexcept;

} // namespace quarbell
