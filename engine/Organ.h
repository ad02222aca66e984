#pragma once

#include "stages/rotary/Cabinet.h"
#include "midi/ControllerMap.h"
#include "Frame.h"
#include "Parameters.h"
#include "stages/drive/PreampDrive.h"
#include "stages/reverb/Reverb.h"
#include "stages/rotary/RotarySpeaker.h"
#include "stages/generator/ToneGenerator.h"
#include "stages/scanner/VibratoChorus.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace quarbell
{

// One MIDI message of a block, at its sample position in that block. The
// bytes belong to the caller and are read only during process().
struct MidiEvent
{
    const uint8_t* data = nullptr;
    int32_t size = 0;
    int32_t sampleOffset = 0;
};

// Learns of the parameters the organ changes by itself: split learn ending
// and the rotor switch following the modulation wheel. Called on the audio
// thread, inside process().
class OrganListener
{
public:
    virtual ~OrganListener () = default;
    virtual void organChangedParameter (ParameterId id, float value) = 0;
};

// Where a block leaves the chain: the output, or the signal as it stands
// after an earlier stage (both channels), for analysing the chain.
enum class OutputTap
{
    generator,
    scanner,
    drive,
    reverb,
    output
};

// The whole instrument without a host: key slots, the MIDI pass with the
// split keyboard, and the chain generator -> scanner -> preamp and drive ->
// reverb -> rotary speaker. Holds megabytes of fixed-size state: keep it on
// the heap.
class Organ
{
public:
    // Rendered in one go by every stage; longer blocks go in pieces of this
    // size, which gives the same output as a host sending those pieces.
    static constexpr int maxPieceSize
        = std::min ({ VibratoChorus::maxBlockSize, Reverb::maxBlockSize, RotarySpeaker::maxBlockSize });

    static constexpr int defaultSplitPoint = 60;

    Organ ();

    // Takes the rate for every stage and frees all keys. Returns false at a
    // rate the organ cannot play at; until the next good prepare, blocks come
    // out silent. May allocate (tonewheel loops of a rate without tables).
    bool prepare (double sampleRate, int maxBlockSize);

    // Silences the organ: keys, delay lines, filters and rotors back to the
    // start. Keeps the rate, the split point and the settings.
    void reset () noexcept;

    // Renders numSamples into left and right. settings are this block's
    // parameter values; where the organ changes a parameter itself it writes
    // the new value into settings and tells the listener. events are in time
    // order; each takes effect at its sample offset (offsets past the block
    // at its last sample). Never allocates.
    void process (float* left, float* right, int numSamples, OrganSettings& settings, const MidiEvent* events,
        int numEvents, OrganListener* listener = nullptr) noexcept;

    void setOutputTap (OutputTap stage) noexcept { outputTap = stage; }
    OutputTap getOutputTap () const noexcept { return outputTap; }

    bool isPlayable () const noexcept { return playable; }

    // How long the organ goes on sounding after its last key at these
    // settings: the reverb's decay to -60 dB (when it is heard), the key
    // release and percussion fade, the speaker's delays and the drive's
    // high-pass settling.
    double tailSeconds (const OrganSettings& settings) const noexcept;
    int getSplitPoint () const noexcept { return splitPoint; }
    const ToneGenerator& generator () const noexcept { return toneGenerator; }
    const Cabinet& rotaryCabinet () const noexcept { return cabinet; }

    // Controllers to parameters; edited and learned from any thread.
    ControllerMap& controllers () noexcept { return midiControl.map (); }
    const ControllerMap& controllers () const noexcept { return midiControl.map (); }
    // What a program change applies; null (the default) ignores them.
    void setPrograms (const FactoryPrograms* programs) noexcept { midiControl.setPrograms (programs); }

private:
    void handleMidiEvent (const MidiEvent& event, OrganSettings& settings, OrganListener* listener) noexcept;
    void handleNoteOn (int channel, int note, OrganSettings& settings, OrganListener* listener) noexcept;
    static void change (OrganSettings& settings, ParameterId id, float value, OrganListener* listener) noexcept;
    static void keepInRange (OrganSettings& settings) noexcept;
    GeneratorBlockSettings makeGeneratorSettings (const OrganSettings& settings) const noexcept;
    void renderEffects (float* upper, float* lower, int numSamples, const OrganSettings& settings) noexcept;
    // The pedals join the lower manual after its scanner: they get no vibrato.
    void addPedalBus (float* lower, int numSamples) noexcept;

    ToneGenerator toneGenerator;
    VibratoChorus upperVibrato, lowerVibrato;
    PreampDrive preampDrive;
    Reverb reverb;
    Cabinet cabinet; // both rotary-speaker models
    MidiControl midiControl;

    int sampleRateHz = 48000;
    int splitPoint = defaultSplitPoint;
    std::atomic<OutputTap> outputTap { OutputTap::output };
    bool playable = false;

    // The pedals of the piece being rendered, and whether a pedal drawbar is out.
    alignas (16) float pedalBus[maxPieceSize] {};
    bool pedalBusHeard = false;
};

} // namespace quarbell
