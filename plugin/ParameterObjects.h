#pragma once

#include <Parameters.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace quarbell
{

// The framework parameter of a table entry (the organ's or the effect's): a
// bool, an int, a choice with its labels or a float with an explicit range
// (the short float constructor would add a 0.01 step).
std::unique_ptr<juce::RangedAudioParameter> createParameter (const ParameterInfo& info, ChoiceLabels labels);

// The same for an entry of the organ's table.
std::unique_ptr<juce::RangedAudioParameter> createParameter (const ParameterInfo& info);

// A parameter's current value in its own range, as the organ reads it: a
// switch gives 0 or 1, a whole-number parameter its integer.
float plainValue (const juce::RangedAudioParameter& parameter) noexcept;

// One block's values (OrganSettings or the effect's) from the parameter
// objects, in table order.
template <typename Settings, typename Parameters> Settings settingsOf (const Parameters& parameters) noexcept
{
    Settings settings;

    for (std::size_t i = 0; i < parameters.size (); ++i)
        settings.values[i] = plainValue (*parameters[i]);

    return settings;
}

// Sets a parameter to a value in its own range from the audio thread, as a
// user edit would be, and notifies its listeners there.
void setFromAudioThread (juce::RangedAudioParameter& parameter, float valueInOwnRange);

} // namespace quarbell
