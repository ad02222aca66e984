#include "Cabinet.h"

#include "Error.h"
#include "Interrupt.h"

#include <Constants.h>
#include <effect/CabinetEffect.h>
#include <effect/CabinetPresets.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

namespace quarbell::cli
{

AudioInput loadAudioFile (const juce::File& file)
{
    const auto fail = [&] (const juce::String& why)
    { return CliError (("cannot read " + file.getFullPathName () + ": " + why).toStdString ()); };

    if (!file.existsAsFile ())
        throw fail (file.isDirectory () ? "it is a directory" : "no such file");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats ();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        throw fail ("not a WAV, AIFF or FLAC file it can read");

    const auto channels = (int) reader->numChannels;

    if (channels != 1 && channels != 2)
        throw fail (juce::String (channels) + " channels; the cabinet takes mono or stereo");

    if (!isPlayableSampleRate (reader->sampleRate))
        throw fail ("its rate of " + juce::String (reader->sampleRate) + " Hz is outside 8000 to 384000 Hz");

    // Whole files only: a length beyond an int of samples is refused too.
    if (reader->lengthInSamples > std::numeric_limits<int>::max () / 2)
        throw fail ("too long");

    AudioInput input;
    input.sampleRate = (int) reader->sampleRate;
    input.audio.setSize (channels, (int) reader->lengthInSamples);

    if (!reader->read (&input.audio, 0, (int) reader->lengthInSamples, 0, true, true))
        throw fail ("reading failed");

    return input;
}

effect::CabinetEffectSettings configureCabinet (const CabinetSetup& setup)
{
    effect::CabinetEffectSettings settings;

    if (setup.presetIndex >= 0 && setup.presetIndex < effect::numCabinetPresets)
        effect::applyPreset (effect::cabinetPresets[(size_t) setup.presetIndex], settings);

    for (const auto& p : setup.parameters)
    {
        const int index = effect::parameterIndex (p.id.toRawUTF8 ());

        if (index < 0)
            throw CliError (("unknown cabinet parameter '" + p.id + "'").toStdString ());

        settings.values[(size_t) index] = p.value;
    }

    // As the plug-in's parameter objects hold them, so both sound alike to the bit.
    for (int i = 0; i < effect::numCabinetParameters; ++i)
    {
        const auto id = static_cast<effect::Id> (i);
        settings[id] = effect::asStoredValue (id, settings[id]);
    }

    return settings;
}

juce::AudioBuffer<float> processCabinet (
    const AudioInput& input, const effect::CabinetEffectSettings& settings, int blockSize)
{
    const int length = input.audio.getNumSamples ();
    const int tail = (int) std::ceil (effect::CabinetEffect::tailSeconds * input.sampleRate);
    const int total = length + tail;
    const bool stereo = input.audio.getNumChannels () == 2;

    // The input, then silence for the tail.
    juce::AudioBuffer<float> out (2, total);
    out.clear ();
    out.copyFrom (0, 0, input.audio, 0, 0, length);

    if (stereo)
        out.copyFrom (1, 0, input.audio, 1, 0, length);

    auto effect = std::make_unique<effect::CabinetEffect> ();
    effect->prepare (input.sampleRate, blockSize);
    auto s = settings;
    float* left = out.getWritePointer (0);
    float* right = out.getWritePointer (1);

    for (int done = 0; done < total;)
    {
        const int n = std::min (blockSize, total - done);
        // Past the input both channels hold silence: the mono path takes it as well.
        const bool monoInput = !stereo;
        effect->process (left + done, monoInput ? nullptr : right + done, left + done, right + done, n, s);
        done += n;
        stopIfInterrupted ();
    }

    return out;
}

} // namespace quarbell::cli
