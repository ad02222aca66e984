#include "CabinetProcessor.h"

#include "CabinetEditor.h"
#include "ParameterObjects.h"

#include <effect/CabinetPresets.h>
#include <effect/CabinetState.h>

using namespace quarbell;
using namespace quarbell::effect;

namespace
{
void setNotifying (juce::RangedAudioParameter& p, float valueInOwnRange)
{
    p.setValueNotifyingHost (p.convertTo0to1 (valueInOwnRange));
}
} // namespace

CabinetAudioProcessor::CabinetAudioProcessor ()
    : AudioProcessor (BusesProperties ()
                          .withInput ("Input", juce::AudioChannelSet::stereo (), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo (), true))
{
    for (int i = 0; i < numCabinetParameters; ++i)
    {
        auto created = createParameter (cabinetParameterTable[(size_t) i], choiceLabels (static_cast<Id> (i)));
        allParameters[(size_t) i] = created.get ();
        addParameter (created.release ());
    }
}

bool CabinetAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Stereo out; in, one channel or two (the cabinet sums them anyway).
    if (layouts.getMainOutputChannelSet () != juce::AudioChannelSet::stereo ())
        return false;

    const auto input = layouts.getMainInputChannelSet ();
    return input == juce::AudioChannelSet::mono () || input == juce::AudioChannelSet::stereo ();
}

void CabinetAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    effect->prepare (sampleRate, samplesPerBlock);
}

CabinetEffectSettings CabinetAudioProcessor::currentSettings () const noexcept
{
    return settingsOf<CabinetEffectSettings> (allParameters);
}

void CabinetAudioProcessor::effectChangedParameter (Id id, float value)
{
    setFromAudioThread (parameter (id), value);
}

void CabinetAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples ();

    if (buffer.getNumChannels () < 2)
    {
        buffer.clear ();
        return;
    }

    const int inputs = getTotalNumInputChannels ();
    blockSettings = currentSettings ();
    int numEvents = 0;

    for (const auto event : midi)
        if (numEvents < maxEvents)
            events[(size_t) numEvents++]
                = { event.data, event.numBytes, std::clamp (event.samplePosition, 0, std::max (numSamples - 1, 0)) };

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);

    if (inputs == 0)
    {
        buffer.clear ();
        effect->process (left, nullptr, left, right, numSamples, blockSettings, events.data (), numEvents, this);
    }
    else
        effect->process (left, inputs >= 2 ? right : nullptr, left, right, numSamples, blockSettings, events.data (),
            numEvents, this);

    for (int ch = 2; ch < buffer.getNumChannels (); ++ch)
        buffer.clear (ch, 0, numSamples);
}

juce::AudioProcessorEditor* CabinetAudioProcessor::createEditor ()
{
    return new CabinetAudioProcessorEditor (*this);
}

void CabinetAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto text = stateText (currentSettings (), effect->controllers ());
    destData.replaceAll (text.data (), text.size ());
}

bool CabinetAudioProcessor::restoreState (const std::string& text)
{
    auto settings = currentSettings ();

    if (!readStateText (text, settings, effect->controllers ()))
        return false;

    // Set silently, as the organ restores its state. An LV2 host learns of
    // values only through change messages, so there they are sent as well.
    for (int i = 0; i < numCabinetParameters; ++i)
    {
        auto& p = *allParameters[(size_t) i];
        p.setValue (p.convertTo0to1 (settings.values[(size_t) i]));

        if (wrapperType == wrapperType_LV2)
            p.sendValueChangedMessageToListeners (p.getValue ());
    }

    return true;
}

void CabinetAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    restoreState (std::string (static_cast<const char*> (data), (size_t) sizeInBytes));
}

void CabinetAudioProcessor::applyPreset (int index)
{
    if (index < 0 || index >= numCabinetPresets)
        return;

    CabinetEffectSettings settings = currentSettings ();
    quarbell::effect::applyPreset (cabinetPresets[(size_t) index], settings);

    for (int i = 0; i < numCabinetParameters; ++i)
        if (plainValue (*allParameters[(size_t) i]) != settings.values[(size_t) i])
            setNotifying (*allParameters[(size_t) i], settings.values[(size_t) i]);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter ()
{
    return new CabinetAudioProcessor ();
}
