#include "ParameterObjects.h"

namespace quarbell
{

std::unique_ptr<juce::RangedAudioParameter> createParameter (const ParameterInfo& info, ChoiceLabels labels)
{
    const juce::ParameterID id { info.id, 1 };

    switch (info.kind)
    {
        case ParameterKind::toggle:
            return std::make_unique<juce::AudioParameterBool> (id, info.name, info.defaultValue >= 0.5f);

        case ParameterKind::choice:
        {
            juce::StringArray names;

            for (int k = 0; k < labels.count; ++k)
                names.add (labels.labels[k]);

            return std::make_unique<juce::AudioParameterChoice> (id, info.name, names, (int) info.defaultValue);
        }

        case ParameterKind::integer:
            return std::make_unique<juce::AudioParameterInt> (
                id, info.name, (int) info.minimum, (int) info.maximum, (int) info.defaultValue);

        case ParameterKind::continuous:
        default:
            return std::make_unique<juce::AudioParameterFloat> (
                id, info.name, juce::NormalisableRange<float> (info.minimum, info.maximum), info.defaultValue);
    }
}

std::unique_ptr<juce::RangedAudioParameter> createParameter (const ParameterInfo& info)
{
    return createParameter (info, choiceLabels (static_cast<ParameterId> (parameterIndex (info.id))));
}

float plainValue (const juce::RangedAudioParameter& parameter) noexcept
{
    // Every parameter was made by createParameter, so its kind decides its class.
    if (auto* toggle = dynamic_cast<const juce::AudioParameterBool*> (&parameter))
        return toggle->get () ? 1.0f : 0.0f;

    if (auto* integer = dynamic_cast<const juce::AudioParameterInt*> (&parameter))
        return (float) integer->get ();

    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return (float) choice->getIndex ();

    if (auto* real = dynamic_cast<const juce::AudioParameterFloat*> (&parameter))
        return real->get ();

    return parameter.convertFrom0to1 (parameter.getValue ());
}

void setFromAudioThread (juce::RangedAudioParameter& parameter, float valueInOwnRange)
{
    const float normalised = parameter.convertTo0to1 (valueInOwnRange);
    parameter.setValue (normalised);
    parameter.sendValueChangedMessageToListeners (normalised);
}

} // namespace quarbell
