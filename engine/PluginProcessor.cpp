/*
 * Runs the organ as a plug-in. The constructor builds one host parameter per table entry and keeps
 * typed pointers to the ones it reads; it also binds the filter sets at 48000 so the stages have
 * sets before prepareToPlay rebinds them at the host's rate. Each block first handles all of its
 * MIDI, so every event takes effect from the block's first sample. It then renders in pieces of at
 * most maxPieceSize through generator, scanners, drive, reverb and rotary speaker, stopping at the
 * chosen output tap. Saved state goes through the settings blob.
 */
#include "PluginProcessor.h"

#include "Settings.h"
#include "editor/PluginEditor.h"
#include "tables/FilterSets.h"

using namespace quarbell;

namespace
{
// A choice parameter has no case of its own: it falls to the default and becomes a float parameter
// over its minimum to maximum range.
std::unique_ptr<juce::RangedAudioParameter> createParameter (const ParameterInfo& info)
{
    const juce::ParameterID id { info.id, 1 };

    switch (info.kind)
    {
        case ParameterKind::toggle:
            return std::make_unique<juce::AudioParameterBool> (id, info.name, info.defaultValue >= 0.5f);

        case ParameterKind::integer:
            return std::make_unique<juce::AudioParameterInt> (
                id, info.name, (int) info.minimum, (int) info.maximum, (int) info.defaultValue);

        case ParameterKind::continuous:
        default:
            // An explicit range: the short constructor would add a 0.01 step.
            return std::make_unique<juce::AudioParameterFloat> (
                id, info.name, juce::NormalisableRange<float> (info.minimum, info.maximum), info.defaultValue);
    }
}

// A switch value counts as on from 0.5, the same threshold ParameterSettings::isOn uses.
constexpr bool isOn (float value) noexcept
{
    return value >= 0.5f;
}
} // namespace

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
    // allParameters is filled in table order, which findParameter relies on. The raw pointer is
    // taken before release hands ownership to the processor.
    for (size_t i = 0; i < parameterTable.size (); ++i)
    {
        auto created = createParameter (parameterTable[i]);
        allParameters[i] = created.get ();
        addParameter (created.release ());
    }

    // Both lookups yield null when the id is missing or names a parameter of another type, since
    // dynamic_cast then fails.
    auto boolean = [this] (const char* id) { return dynamic_cast<juce::AudioParameterBool*> (findParameter (id)); };
    auto real = [this] (const char* id) { return dynamic_cast<juce::AudioParameterFloat*> (findParameter (id)); };

    splitkeyboard = boolean ("splitkeyboard");
    splitlearn = boolean ("splitlearn");
    percussion = boolean ("percussion");
    percFreq = boolean ("percFreq");
    percVol = boolean ("percVol");
    vcUpOnOff = boolean ("vcUpOnOff");
    vcDownOnOff = boolean ("vcDownOnOff");
    vcMode = dynamic_cast<juce::AudioParameterInt*> (findParameter ("vcMode"));
    percSpeed = boolean ("percSpeed");
    leslieHQBass = real ("leslieHQBass");
    leakageLevel = real ("leakageLevel");
    leslieGain = real ("leslieGain");
    leslieOnOff = boolean ("leslieOnOff");
    upperLowerBalance = real ("upperLowerBalance");
    roomSize = real ("roomSize");
    reverbMix = real ("reverbMix");
    reverbAttenuation = real ("reverbAttenuation");
    keyClickLevel = real ("keyClickLevel");

    // Builds the ids "drawbar0", "lowdrawbar0" and so on, matching the table's ids for k from 0 up
    // to numDrawbars - 1.
    for (int k = 0; k < numDrawbars; ++k)
    {
        drawbar[k] = real (("drawbar" + juce::String (k)).toRawUTF8 ());
        lowdrawbar[k] = real (("lowdrawbar" + juce::String (k)).toRawUTF8 ());
    }

    FastLeslie = boolean ("FastLeslie");

    bindFilterSets (48000);
}

void VelmoranAudioProcessor::bindFilterSets (int sampleRate) noexcept
{
    // Rates without sets of their own get those of the nearest rate, with the
    // simple high-passes designed for the rate itself.
    rateFilterSets.design (sampleRate);
    const auto set = [this] (FilterFamily family) { return rateFilterSets.get (family); };
    preampDrive.prepare (set (FilterFamily::preamp), set (FilterFamily::lowCut));
    rotarySpeaker.prepare (set (FilterFamily::horn), set (FilterFamily::hornHighPass), set (FilterFamily::bass));
}

juce::RangedAudioParameter* VelmoranAudioProcessor::findParameter (const juce::String& id) const
{
    // A linear search of the table by id text; -1 (no such id) gives nullptr.
    const int index = parameterIndex (id.toRawUTF8 ());
    return index < 0 ? nullptr : allParameters[(size_t) index];
}

bool VelmoranAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The organ renders its two manuals into two channels and leaves as stereo.
    if (layouts.getMainOutputChannelSet () != juce::AudioChannelSet::stereo ())
        return false;

    // The Standalone build declares no input, so a disabled input is accepted as well as a stereo
    // one.
    const auto input = layouts.getMainInputChannelSet ();
    return input.isDisabled () || input == juce::AudioChannelSet::stereo ();
}

// The block size is not needed: processBlock cuts any block into pieces of at most maxPieceSize.
void VelmoranAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // Checked as a double first: converting NaN or a huge value to int is undefined.
    playable = sampleRate >= (double) minSampleRate && sampleRate < (double) maxSampleRate + 1.0;

    // A rejected rate keeps the previous rate and filter sets; processBlock outputs silence until
    // a good rate arrives.
    if (!playable)
        return;

    currentSampleRate = sampleRate;
    // Truncates the rate, so 44100.5 becomes 44100.
    sampleRateHz = static_cast<int> (sampleRate);
    bindFilterSets (sampleRateHz);
    toneGenerator.prepare (sampleRateHz);
}

void VelmoranAudioProcessor::setAndNotify (juce::AudioParameterBool& parameter, bool on)
{
    const float normalised = on ? 1.0f : 0.0f;
    // Through the base class, setValue takes the normalised value, and the change message tells
    // the host and the editor. This runs on the audio thread.
    juce::AudioProcessorParameter& base = parameter;
    base.setValue (normalised);
    base.sendValueChangedMessageToListeners (normalised);
}

void VelmoranAudioProcessor::handleNoteOn (int channel, int note)
{
    if (splitlearn->get ())
    {
        // The learned note only sets the split point; it does not sound.
        splitPoint = note;
        setAndNotify (*splitlearn, false);
        return;
    }

    // Manual 1 is the upper and 2 the lower. With the split on, a note on any channel below the
    // split point goes to the lower manual one octave up on the wheels (note 48 with split 60
    // plays wheel note 60). Without the split, channel 1 plays upper, channel 2 plays lower, and
    // other channels are dropped.
    int manual = 1;
    int wheelNote = note;

    if (splitkeyboard->get ())
    {
        if (note < splitPoint)
        {
            manual = 2;
            wheelNote = note + 12;
        }
    }
    else if (channel == 2)
    {
        manual = 2;
    }
    else if (channel != 1)
    {
        return;
    }

    toneGenerator.noteOn (note, manual, wheelNote, keyClickLevel->get (), percVol->get ());
}

void VelmoranAudioProcessor::handleModulationWheel (int value)
{
    // Controller values 0 to 64 mean slow and 65 to 127 fast. The parameter is written only when
    // the value crosses over, so a moving wheel does not flood the host with messages.
    const bool fast = value >= 65;

    if (FastLeslie->get () != fast)
        setAndNotify (*FastLeslie, fast);
}

void VelmoranAudioProcessor::handleMidiEvent (const juce::uint8* data, int size)
{
    // Two-byte messages such as program change and channel pressure never get past this check.
    if (size < 3)
        return;

    const int status = data[0];
    const int type = status & 0xf0;
    const int channel = (status & 0x0f) + 1;
    const int data1 = data[1] & 0x7f;
    const int data2 = data[2] & 0x7f;

    // A note-on with velocity 0 counts as a note-off. A note-off releases by note number alone,
    // whatever its channel or manual.
    if (type == 0x90 && data2 > 0)
        handleNoteOn (channel, data1);
    else if (type == 0x80 || type == 0x90)
        toneGenerator.noteOff (data1);
    else if (type == 0xb0 && data1 == 1)
        handleModulationWheel (data2);
}

GeneratorBlockSettings VelmoranAudioProcessor::makeGeneratorSettings () const noexcept
{
    // Rebuilt from the current parameter values for every piece, so a change made during a block
    // takes effect at the start of the next piece.
    GeneratorBlockSettings settings;

    for (int k = 0; k < numDrawbars; ++k)
    {
        settings.upperGain[k] = ToneGenerator::drawbarGain (drawbar[k]->get ());
        settings.lowerGain[k] = ToneGenerator::drawbarGain (lowdrawbar[k]->get ());
    }

    settings.releaseStep = toneGenerator.releaseStep ();
    settings.keyClickStep = toneGenerator.keyClickStep (keyClickLevel->get ());
    settings.percDecayFactor = toneGenerator.percussionDecayFactor (percSpeed->get ());
    // With percFreq on, the percussion sounds from drawbar 4; with it off, from drawbar 3.
    settings.percDrawbar = percFreq->get () ? 4 : 3;
    settings.balance = upperLowerBalance->get ();
    settings.leakage = leakageLevel->get ();
    settings.percussionOn = percussion->get ();
    return settings;
}

void VelmoranAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    if (!playable)
    {
        buffer.clear ();
        return;
    }

    const int numSamples = buffer.getNumSamples ();

    // Output channels beyond the input count may hold leftover data and are cleared. Channels 0
    // and 1 are overwritten by rendering.
    for (int ch = getTotalNumInputChannels (); ch < buffer.getNumChannels (); ++ch)
        buffer.clear (ch, 0, numSamples);

    for (const auto event : midi)
        handleMidiEvent (event.data, event.numBytes);

    // MIDI is handled before this check, so keys keep their state even when a block comes out
    // silent.
    if (buffer.getNumChannels () < 2)
    {
        buffer.clear ();
        return;
    }

    float* upper = buffer.getWritePointer (0);
    float* lower = buffer.getWritePointer (1);

    // For example, 1000 samples with maxPieceSize 256 render as 256, 256, 256 and 232.
    for (int done = 0; done < numSamples; done += maxPieceSize)
        renderPiece (upper + done, lower + done, std::min (maxPieceSize, numSamples - done));
}

void VelmoranAudioProcessor::renderPiece (float* upper, float* lower, int numSamples) noexcept
{
    // The atomic tap is read once, so a change from another thread cannot stop one piece at two
    // different points.
    const Tap tap = outputTap;
    toneGenerator.render (upper, lower, numSamples, makeGeneratorSettings ());

    if (tap == Tap::generator)
        return;

    upperFrame = { upper, numSamples, sampleRateHz };
    lowerFrame = { lower, numSamples, sampleRateHz };

    // Both manuals share one scanner mode; only the on switches differ.
    const auto scanner = vibratoSetting ((float) vcMode->get ());

    if (vcUpOnOff->get ())
        upperVibrato.Apply (upperFrame, scanner.mix, scanner.depth, currentSampleRate);

    if (vcDownOnOff->get ())
        lowerVibrato.Apply (lowerFrame, scanner.mix, scanner.depth, currentSampleRate);

    if (tap == Tap::scanner)
        return;

    // From here channel 0 carries the mono organ.
    preampDrive.process (upperFrame, lowerFrame, leslieGain->get ());

    if (tap == Tap::drive)
        return;

    // The reverb runs on channel 0 only, the mono organ that the drive left there.
    reverb.process (upper, numSamples, sampleRateHz, roomSize->get (), reverbMix->get (), reverbAttenuation->get ());

    if (tap == Tap::reverb)
        return;

    // The speaker reads the mono signal and writes both channels.
    rotarySpeaker.process (
        upper, lower, numSamples, sampleRateHz, leslieOnOff->get (), FastLeslie->get (), leslieHQBass->get ());
}

juce::AudioProcessorEditor* VelmoranAudioProcessor::createEditor ()
{
    return new VelmoranAudioProcessorEditor (*this);
}

void VelmoranAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    writeSettingsBlob (getParameters (), destData);
}

void VelmoranAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // When the blob cannot be restored, the current values stay as they are.
    if (!restoreSettingsBlob (getParameters (), data, sizeInBytes))
        return;

    // The values are set silently. An LV2 host only learns of parameter values
    // through change messages, so there it would keep showing (and could send
    // back) the values from before the restore: tell it the new ones.
    if (wrapperType == wrapperType_LV2)
        for (auto* p : getParameters ())
            p->sendValueChangedMessageToListeners (p->getValue ());
}

// The entry point the plug-in wrappers call; the caller owns the returned processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter ()
{
    return new VelmoranAudioProcessor ();
}
