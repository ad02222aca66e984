#pragma once

#include <Parameters.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace quarbell
{

// The framework parameter of a table entry: a bool, an int or a float with
// an explicit range (the short float constructor would add a 0.01 step).
std::unique_ptr<juce::RangedAudioParameter> createParameter (const ParameterInfo& info);

// A parameter's current value in its own range, as the organ reads it: a
// switch gives 0 or 1, a whole-number parameter its integer.
float plainValue (const juce::RangedAudioParameter& parameter) noexcept;

} // namespace quarbell
