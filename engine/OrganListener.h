#pragma once

#include "ParameterValues.h"
#include "Parameters.h"

namespace quarbell
{

// Learns of the parameters the organ changes by itself: split learn ending,
// the rotor switches following the modulation wheel and the sustain pedal,
// and whatever controllers and program changes move. Called on the audio
// thread, inside Organ::process.
class OrganListener
{
public:
    virtual ~OrganListener () = default;
    virtual void organChangedParameter (ParameterId id, float value) = 0;
};

// The organ moving one of its own parameters: the listener (if any) hears of
// the value and sets its parameter to it, and the rest of the block reads
// the value as that parameter will hold it, so the sound after the change
// does not depend on where the host's blocks end.
inline void changeParameter (OrganSettings& settings, ParameterId id, float value, OrganListener* listener) noexcept
{
    settings[id] = asStoredValue (id, value);

    if (listener != nullptr)
        listener->organChangedParameter (id, value);
}

} // namespace quarbell
