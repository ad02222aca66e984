#include "Organ.h"

#include "simd/Simd.h"

namespace quarbell
{

namespace
{
namespace midi
{
constexpr int noteOff = 0x80;
constexpr int noteOn = 0x90;
constexpr int controlChange = 0xb0;
constexpr int programChange = 0xc0;
constexpr int typeMask = 0xf0;
constexpr int channelMask = 0x0f;
constexpr int dataMask = 0x7f;
constexpr int modulationWheel = 1;
constexpr int allSoundOff = 120;
constexpr int allNotesOff = 123;
} // namespace midi

// MIDI channels of the two manuals when the keyboard is not split.
constexpr int upperChannel = 1;
constexpr int lowerChannel = 2;
// The pedals, whatever the split switch.
constexpr int pedalChannel = 3;

constexpr int upperManual = 1;
constexpr int lowerManual = 2;

// Lower-manual keys of a split keyboard sound an octave up.
constexpr int splitLowerTranspose = 12;

// Modulation wheel positions from here on turn the rotor fast.
constexpr int fastWheelThreshold = 65;

// With the Studio cabinet the wheel has three zones: slow, stop, fast.
constexpr int studioStopWheelThreshold = 43;
constexpr int studioFastWheelThreshold = 85;

constexpr float asValue (bool on) noexcept
{
    return on ? 1.0f : 0.0f;
}

// Program changes and the controllers that only move parameters take effect
// from the next piece, so the generator need not stop at them: a fader
// sending dozens of messages per block costs no extra generator calls.
bool onlyMovesParameters (const MidiEvent& event) noexcept
{
    if (event.data == nullptr || event.size < 2)
        return false;

    const int type = event.data[0] & midi::typeMask;

    if (type == midi::programChange)
        return true;

    if (type != midi::controlChange || event.size < 3)
        return false;

    const int number = event.data[1] & midi::dataMask;
    return number != midi::modulationWheel && number != midi::allSoundOff && number != midi::allNotesOff;
}
} // namespace

Organ::Organ ()
{
    // Until the host's prepare, every stage is set up for the highest table
    // rate, as the generator is after construction.
    prepare (192000.0, maxPieceSize);
    playable = false;
}

bool Organ::prepare (double sampleRate, int maxBlockSize)
{
    playable = isPlayableSampleRate (sampleRate);

    if (!playable)
        return false;

    sampleRateHz = static_cast<int> (sampleRate);
    const int largest = std::clamp (maxBlockSize, 1, maxPieceSize);

    // Rates without filter sets of their own get those of the nearest rate,
    // with the simple high-passes designed for the rate itself.
    preampDrive.prepare (sampleRate, largest);
    cabinet.prepare (sampleRate, largest);
    toneGenerator.prepare (sampleRate, largest);
    upperVibrato.prepare (sampleRate, largest);
    lowerVibrato.prepare (sampleRate, largest);
    reverb.prepare (sampleRate, largest);
    midiControl.prepare (sampleRate);
    return true;
}

void Organ::keepInRange (OrganSettings& settings) noexcept
{
    // A host may hand over anything, NaN included, and a NaN would reach the
    // output and stay in every filter and delay line: such a value counts as
    // the parameter's default, and values outside a range as its nearest end.
    for (std::size_t i = 0; i < settings.values.size (); ++i)
    {
        const auto& info = parameterTable[i];
        float& v = settings.values[i];

        if (!(v == v))
            v = info.defaultValue;
        else if (v < info.minimum)
            v = info.minimum;
        else if (v > info.maximum)
            v = info.maximum;
    }
}

double Organ::tailSeconds (const OrganSettings& settings) const noexcept
{
    // Key release (1 ms), the percussion's fade (5 ms), the longest speaker
    // delay (under 5 ms) and the drive's 5 Hz high-pass settling by 60 dB
    // (about seven time constants of 32 ms), rounded up.
    constexpr double keysAndSpeaker = 0.25;
    const bool reverbHeard = settings[ParameterId::reverbMix] > 0.0f;
    const double reverbTail = reverbHeard
        ? reverb.decaySeconds (settings[ParameterId::roomSize], settings[ParameterId::reverbAttenuation])
        : 0.0;
    return reverbTail + keysAndSpeaker;
}

void Organ::reset () noexcept
{
    toneGenerator.reset ();
    upperVibrato.reset ();
    lowerVibrato.reset ();
    preampDrive.reset ();
    reverb.reset ();
    cabinet.reset ();
    midiControl.reset ();
}

void Organ::change (OrganSettings& settings, ParameterId id, float value, OrganListener* listener) noexcept
{
    settings[id] = value;

    if (listener != nullptr)
        listener->organChangedParameter (id, value);
}

void Organ::handleNoteOn (int channel, int note, OrganSettings& settings, OrganListener* listener) noexcept
{
    if (channel == pedalChannel)
    {
        toneGenerator.pedalNoteOn (note, settings[ParameterId::keyClickLevel]);
        return;
    }

    if (settings.isOn (ParameterId::splitlearn))
    {
        // The learned note only sets the split point; it does not sound.
        splitPoint = note;
        change (settings, ParameterId::splitlearn, 0.0f, listener);
        return;
    }

    int manual = upperManual;
    int wheelNote = note;

    if (settings.isOn (ParameterId::splitkeyboard))
    {
        if (note < splitPoint)
        {
            manual = lowerManual;
            wheelNote = note + splitLowerTranspose;
        }
    }
    else if (channel == lowerChannel)
    {
        manual = lowerManual;
    }
    else if (channel != upperChannel)
    {
        return;
    }

    toneGenerator.noteOn (
        note, manual, wheelNote, settings[ParameterId::keyClickLevel], settings.isOn (ParameterId::percVol));
}

void Organ::handleMidiEvent (const MidiEvent& event, OrganSettings& settings, OrganListener* listener) noexcept
{
    // A program change is the one two-byte message that matters.
    if (event.data != nullptr && event.size >= 2 && (event.data[0] & midi::typeMask) == midi::programChange)
        return midiControl.programChange (event.data[1] & midi::dataMask, settings, listener);

    // Otherwise only three-byte channel messages matter; anything shorter is ignored.
    if (event.data == nullptr || event.size < 3)
        return;

    const int status = event.data[0];
    const int type = status & midi::typeMask;
    const int channel = (status & midi::channelMask) + 1;
    const int data1 = event.data[1] & midi::dataMask;
    const int data2 = event.data[2] & midi::dataMask;

    if (type == midi::noteOn && data2 > 0)
    {
        handleNoteOn (channel, data1, settings, listener);
    }
    else if (type == midi::noteOff || type == midi::noteOn)
    {
        if (channel == pedalChannel)
            toneGenerator.pedalNoteOff (data1);
        else
            toneGenerator.noteOff (data1);
    }
    else if (type == midi::controlChange && data1 == midi::allNotesOff)
    {
        // A host's panic or transport stop: every key lets go, as at a note-off.
        toneGenerator.releaseAllKeys ();
    }
    else if (type == midi::controlChange && data1 == midi::allSoundOff)
    {
        // Silence now: no key, no release, no percussion, no reverb tail.
        toneGenerator.silenceAllKeys ();
        reverb.reset ();
    }
    else if (type == midi::controlChange && data1 == midi::modulationWheel)
    {
        if (settings[ParameterId::rotaryModel] >= 0.5f)
        {
            // The Studio cabinet has a brake: the wheel's middle third stops the rotors.
            const bool stop = data2 >= studioStopWheelThreshold && data2 < studioFastWheelThreshold;
            const bool fast = data2 >= studioFastWheelThreshold;

            if (settings.isOn (ParameterId::rotaryStop) != stop)
                change (settings, ParameterId::rotaryStop, asValue (stop), listener);

            if (settings.isOn (ParameterId::FastLeslie) != fast)
                change (settings, ParameterId::FastLeslie, asValue (fast), listener);
        }
        else
        {
            const bool fast = data2 >= fastWheelThreshold;

            if (settings.isOn (ParameterId::FastLeslie) != fast)
                change (settings, ParameterId::FastLeslie, asValue (fast), listener);
        }
    }
    else if (type == midi::controlChange)
    {
        midiControl.controller (data1, data2, settings, listener);
    }
}

GeneratorBlockSettings Organ::makeGeneratorSettings (const OrganSettings& settings) const noexcept
{
    GeneratorBlockSettings s;

    for (int k = 0; k < numDrawbars; ++k)
    {
        s.upperGain[k] = ToneGenerator::drawbarGain (settings[upperDrawbar (k)]);
        s.lowerGain[k] = ToneGenerator::drawbarGain (settings[lowerDrawbar (k)]);
    }

    s.pedalGain[0] = ToneGenerator::drawbarGain (settings[ParameterId::pedaldrawbar0]);
    s.pedalGain[1] = ToneGenerator::drawbarGain (settings[ParameterId::pedaldrawbar1]);

    s.releaseStep = toneGenerator.releaseStep ();
    s.keyClickStep = toneGenerator.keyClickStep (settings[ParameterId::keyClickLevel]);
    s.percDecayFactor = toneGenerator.percussionDecayFactor (settings.isOn (ParameterId::percSpeed));
    s.percDrawbar = settings.isOn (ParameterId::percFreq) ? 4 : 3;
    s.balance = settings[ParameterId::upperLowerBalance];
    s.leakage = settings[ParameterId::leakageLevel];
    s.percussionOn = settings.isOn (ParameterId::percussion);
    return s;
}

void Organ::process (float* left, float* right, int numSamples, OrganSettings& settings, const MidiEvent* events,
    int numEvents, OrganListener* listener) noexcept
{
    const simd::ScopedFlushDenormals flushDenormals;
    keepInRange (settings);

    if (!playable)
    {
        // MIDI is dropped too: nothing can sound before a good prepare.
        std::fill (left, left + std::max (numSamples, 0), 0.0f);
        std::fill (right, right + std::max (numSamples, 0), 0.0f);
        return;
    }

    // Each event takes effect at its own sample: the generator renders up to
    // it, the event is applied, and the generator carries on. The stages
    // after the generator work on whole pieces. Positions past the block
    // count as its last sample.
    const auto positionOf = [numSamples] (const MidiEvent& event) noexcept
    { return std::clamp (event.sampleOffset, 0, std::max (numSamples - 1, 0)); };

    int next = 0;

    for (int done = 0; done < numSamples; done += maxPieceSize)
    {
        const int n = std::min (maxPieceSize, numSamples - done);
        float* upper = left + done;
        float* lower = right + done;
        const auto generatorSettings = makeGeneratorSettings (settings);
        float* pedal = pedalBus;
        int rendered = 0;
        // With both pedal drawbars in, the lower bus is left exactly as it was.
        pedalBusHeard = generatorSettings.pedalGain[0] != 0.0f || generatorSettings.pedalGain[1] != 0.0f;

        for (; next < numEvents && positionOf (events[next]) < done + n; ++next)
        {
            const int at = positionOf (events[next]) - done;

            if (at > rendered && !onlyMovesParameters (events[next]))
            {
                toneGenerator.process (
                    upper + rendered, lower + rendered, pedal + rendered, at - rendered, generatorSettings);
                rendered = at;
            }

            handleMidiEvent (events[next], settings, listener);
        }

        toneGenerator.process (upper + rendered, lower + rendered, pedal + rendered, n - rendered, generatorSettings);
        renderEffects (upper, lower, n, settings);
    }

    // A block of no samples still plays its MIDI.
    for (; next < numEvents; ++next)
        handleMidiEvent (events[next], settings, listener);
}

void Organ::renderEffects (float* upper, float* lower, int numSamples, const OrganSettings& settings) noexcept
{
    const OutputTap tap = outputTap;

    if (tap == OutputTap::generator)
    {
        addPedalBus (lower, numSamples);
        return;
    }

    const Frame upperFrame { upper, numSamples, sampleRateHz };
    const Frame lowerFrame { lower, numSamples, sampleRateHz };

    const auto scanner = vibratoSetting (settings[ParameterId::vcMode]);

    if (settings.isOn (ParameterId::vcUpOnOff))
        upperVibrato.Apply (upperFrame, scanner.mix, scanner.depth);

    if (settings.isOn (ParameterId::vcDownOnOff))
        lowerVibrato.Apply (lowerFrame, scanner.mix, scanner.depth);

    addPedalBus (lower, numSamples);

    if (tap == OutputTap::scanner)
        return;

    midiControl.applySwell (upper, lower, numSamples, settings);

    // From here channel 0 carries the mono organ.
    preampDrive.process (upperFrame, lowerFrame, settings[ParameterId::leslieGain]);

    if (tap == OutputTap::drive)
        return;

    reverb.process (upper, numSamples, settings[ParameterId::roomSize], settings[ParameterId::reverbMix],
        settings[ParameterId::reverbAttenuation]);

    if (tap == OutputTap::reverb)
        return;

    CabinetSettings cabinetSettings;
    cabinetSettings.studio = settings[ParameterId::rotaryModel] >= 0.5f;
    cabinetSettings.on = settings.isOn (ParameterId::leslieOnOff);
    cabinetSettings.fast = settings.isOn (ParameterId::FastLeslie);
    cabinetSettings.stop = settings.isOn (ParameterId::rotaryStop);
    cabinetSettings.hornBassMix = settings[ParameterId::leslieHQBass];
    cabinetSettings.micAngleDegrees = settings[ParameterId::micAngle];
    cabinet.process (upper, lower, numSamples, cabinetSettings);

    midiControl.applyVolume (upper, lower, numSamples, settings);
}

void Organ::addPedalBus (float* lower, int numSamples) noexcept
{
    if (pedalBusHeard)
        for (int i = 0; i < numSamples; ++i)
            lower[i] += pedalBus[i];
}

} // namespace quarbell
