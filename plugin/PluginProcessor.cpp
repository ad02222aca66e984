#include "PluginProcessor.h"

#include "ParameterObjects.h"
#include "Settings.h"

#include <PluginEditor.h>
#include <UserPresets.h>

using namespace quarbell;

VelmoranAudioProcessor::VelmoranAudioProcessor ()
    : AudioProcessor (
        []
        {
            // The input is never read. The plug-in formats declare it all the same,
            // but the Standalone application would open the sound card's input for
            // it, mute it and show a notice about that over the organ.
            const auto stereo = juce::AudioChannelSet::stereo ();
            BusesProperties buses;

            if (juce::PluginHostType::getPluginLoadedAs () != wrapperType_Standalone)
                buses = buses.withInput ("Input", stereo, true);

            return buses.withOutput ("Output", stereo, true);
        }())
{
    for (size_t i = 0; i < parameterTable.size (); ++i)
    {
        auto created = createParameter (parameterTable[i]);
        allParameters[i] = created.get ();
        addParameter (created.release ());
    }

    reportedTailSeconds = getTailLengthSeconds ();
    startTimer (500);
}

void VelmoranAudioProcessor::timerCallback ()
{
    const double tail = getTailLengthSeconds ();

    if (std::abs (tail - reportedTailSeconds) < 0.001)
        return;

    reportedTailSeconds = tail;
    // JUCE's wrappers have no message for the tail alone; this one makes
    // hosts that listen read the processor's details, the tail among them.
    updateHostDisplay (ChangeDetails ().withLatencyChanged (true));
}

juce::RangedAudioParameter* VelmoranAudioProcessor::findParameter (const juce::String& id) const
{
    const int index = parameterIndex (id.toRawUTF8 ());
    return index < 0 ? nullptr : allParameters[(size_t) index];
}

bool VelmoranAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The organ renders its two manuals into two channels and leaves as stereo.
    if (layouts.getMainOutputChannelSet () != juce::AudioChannelSet::stereo ())
        return false;

    const auto input = layouts.getMainInputChannelSet ();
    return input.isDisabled () || input == juce::AudioChannelSet::stereo ();
}

void VelmoranAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    organ->prepare (sampleRate, samplesPerBlock);
}

OrganSettings VelmoranAudioProcessor::currentSettings () const noexcept
{
    return settingsOf<OrganSettings> (allParameters);
}

void VelmoranAudioProcessor::organChangedParameter (ParameterId id, float value)
{
    setFromAudioThread (parameter (id), value);
}

void VelmoranAudioProcessor::renderUpTo (float* left, float* right, int& rendered, int until) noexcept
{
    // Offsets were taken relative to `rendered`.
    organ->process (
        left + rendered, right + rendered, until - rendered, blockSettings, events.data (), numQueuedEvents, this);
    numQueuedEvents = 0;
    rendered = until;
}

void VelmoranAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    if (!organ->isPlayable ())
    {
        buffer.clear ();
        return;
    }

    // Only a stereo output is accepted; without two channels the MIDI still
    // plays the keys, but nothing is rendered.
    const bool stereo = buffer.getNumChannels () >= 2;
    const int numSamples = stereo ? buffer.getNumSamples () : 0;

    for (int ch = 2; ch < buffer.getNumChannels (); ++ch)
        buffer.clear (ch, 0, numSamples);

    blockSettings = currentSettings ();
    float* left = stereo ? buffer.getWritePointer (0) : nullptr;
    float* right = stereo ? buffer.getWritePointer (1) : nullptr;
    int rendered = 0;
    numQueuedEvents = 0;

    for (const auto event : midi)
    {
        const int offset = std::clamp (event.samplePosition, 0, std::max (numSamples - 1, 0));

        if (numQueuedEvents == maxEventsPerCall)
            renderUpTo (left, right, rendered, std::max (offset, rendered));

        events[(size_t) numQueuedEvents++] = { event.data, event.numBytes, std::max (offset - rendered, 0) };
    }

    renderUpTo (left, right, rendered, numSamples);

    if (!stereo)
        buffer.clear ();
}

juce::AudioProcessorEditor* VelmoranAudioProcessor::createEditor ()
{
    return new VelmoranAudioProcessorEditor (*this);
}

void VelmoranAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    writeSettingsBlob (getParameters (), destData, &organ->controllers ());
}

void VelmoranAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes);
}

bool VelmoranAudioProcessor::restoreState (const void* data, int sizeInBytes)
{
    if (!restoreSettingsBlob (getParameters (), data, sizeInBytes, &organ->controllers ()))
        return false;

    // The values are set silently. An LV2 host only learns of parameter values
    // through change messages, so there it would keep showing (and could send
    // back) the values from before the restore: tell it the new ones. They go
    // out with the next run: until then JUCE's LV2 host (and pluginval) shows
    // the old values, and a value it set but has not sent yet wins.
    if (wrapperType == wrapperType_LV2)
        for (auto* p : getParameters ())
            p->sendValueChangedMessageToListeners (p->getValue ());

    return true;
}

juce::String VelmoranAudioProcessor::loadUserPreset (const juce::File& file)
{
    juce::MemoryBlock blob;
    const auto problem = quarbell::userpresets::read (file, blob);

    if (problem.isNotEmpty ())
        return problem;

    if (!restoreState (blob.getData (), static_cast<int> (blob.getSize ())))
        return file.getFullPathName () + " is not a Quarbell preset.";

    return {};
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter ()
{
    return new VelmoranAudioProcessor ();
}
