#pragma once

#include <SettingsBlob.h>

#include <juce_audio_processors/juce_audio_processors.h>

namespace quarbell
{

// The processor's parameter list, as AudioProcessor::getParameters() gives it.
using ParameterList = juce::Array<juce::AudioProcessorParameter*>;

// The settings' view of a processor's parameter list. Values are set through
// each parameter's own normalised setter, which notifies no one.
class ParameterListSettings : public SettingsParameters
{
public:
    explicit ParameterListSettings (const ParameterList& list)
        : parameters (list)
    {
    }

    int count () const override { return parameters.size (); }

    juce::String idAt (int index) const override
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[index]);
        return withId == nullptr ? juce::String () : withId->paramID;
    }

    float normalisedValue (int index) const override { return parameters[index]->getValue (); }
    void setNormalisedValue (int index, float value) override { parameters[index]->setValue (value); }

private:
    const ParameterList& parameters;
};

inline std::string settingsElementText (const ParameterList& parameters)
{
    return settingsElementText (ParameterListSettings (parameters));
}

inline void writeSettingsBlob (
    const ParameterList& parameters, juce::MemoryBlock& destination, const ControllerMap* controllers = nullptr)
{
    writeSettingsBlob (ParameterListSettings (parameters), destination, controllers);
}

inline void applySettings (
    const juce::XmlElement& settings, const ParameterList& parameters, const juce::String& excludedId = {})
{
    ParameterListSettings view (parameters);
    applySettings (settings, view, excludedId);
}

inline bool restoreSettingsBlob (
    const ParameterList& parameters, const void* data, int sizeInBytes, ControllerMap* controllers = nullptr)
{
    ParameterListSettings view (parameters);
    return restoreSettingsBlob (view, data, sizeInBytes, controllers);
}

inline bool applyFactoryPreset (const ParameterList& parameters, int index)
{
    ParameterListSettings view (parameters);
    return applyFactoryPreset (view, index);
}

} // namespace quarbell
