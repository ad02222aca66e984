#pragma once

#include "Frame.h"
#include "OrganListener.h"
#include "Parameters.h"
#include "midi/MidiEvent.h"
#include "midi/MidiInput.h"
#include "stages/drive/PreampDrive.h"
#include "stages/gain/GainStage.h"
#include "stages/generator/ToneGenerator.h"
#include "stages/reverb/Reverb.h"
#include "stages/rotary/Cabinet.h"
#include "stages/rotary/RotarySpeaker.h"
#include "stages/scanner/VibratoChorus.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace quarbell
{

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

// The whole instrument without a host: the MIDI input with the key slots and
// the split keyboard, and the chain generator -> scanner -> swell -> preamp
// and drive -> reverb -> rotary speaker -> volume. Holds megabytes of
// fixed-size state: keep it on the heap.
class Organ
{
public:
    // Rendered in one go by every stage; longer blocks go in pieces of this
    // size, which gives the same output as a host sending those pieces.
    static constexpr int maxPieceSize
        = std::min ({ VibratoChorus::maxBlockSize, Reverb::maxBlockSize, RotarySpeaker::maxBlockSize });

    static constexpr int defaultSplitPoint = MidiInput::defaultSplitPoint;

    // Settings changes one piece remembers for the stages after the
    // generator; a piece with more ends early at the next change. Every stage
    // pays a little per piece: a sweep of a hundred messages in a block still
    // renders in one. The generator's list of changes holds as many; when
    // full, the generator renders up to the next one early.
    static constexpr int maxChangesPerPiece = 128;

    Organ ();

    // Takes the rate for every stage and frees all keys. Returns false at a
    // rate the organ cannot play at; until the next good prepare, blocks come
    // out silent. May allocate (tonewheel loops of a rate without tables).
    bool prepare (double sampleRate, int maxBlockSize);

    // Silences the organ: keys, delay lines, filters and rotors back to the
    // start. Keeps the rate, the split point and the settings.
    void reset () noexcept;

    // Renders numSamples into left and right. settings are this block's
    // parameter values; where MIDI moves a parameter the organ writes the new
    // value into settings and tells the listener. events are in time order;
    // each takes effect at its own sample offset (offsets past the block at
    // its last sample), parameter changes included: every stage hears a
    // change from that sample on. Never allocates.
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
    int getSplitPoint () const noexcept { return midiInput.getSplitPoint (); }
    const ToneGenerator& generator () const noexcept { return toneGenerator; }
    const Cabinet& rotaryCabinet () const noexcept { return cabinet; }

    // Controllers to parameters; edited and learned from any thread.
    ControllerMap& controllers () noexcept { return midiInput.controllers (); }
    const ControllerMap& controllers () const noexcept { return midiInput.controllers (); }

private:
    // A bit per parameter, by ParameterId.
    using ParameterMask = uint64_t;
    static_assert (numParameters <= 64);

    // Hears the parameters a message writes and passes each on to the
    // organ's listener. MIDI input writes settings only through
    // changeParameter, which tells the listener: the organ relies on it to
    // know what a message moved.
    class MoveTracker final : public OrganListener
    {
    public:
        OrganListener* next = nullptr;
        ParameterMask moved = 0; // written, moved or not

        void organChangedParameter (ParameterId id, float value) override
        {
            moved |= ParameterMask { 1 } << indexOf (id);

            if (next != nullptr)
                next->organChangedParameter (id, value);
        }
    };

    // The settings from one sample of a piece on, until the next change.
    struct SettingsChange
    {
        int position = 0;
        bool silence = false; // all sound off here: the reverb's tail goes too
        ParameterMask moved = 0; // the parameters that differ from the change before
        OrganSettings settings;
    };

    static void keepInRange (OrganSettings& settings) noexcept;
    Frame frame (float* samples, int numSamples) const noexcept { return { samples, numSamples, sampleRateHz }; }

    GeneratorBlockSettings makeGeneratorSettings (const OrganSettings& settings) noexcept;
    // Takes one parameter's value into the generator's settings; false for a
    // parameter the generator does not read.
    bool updateGeneratorSettings (GeneratorBlockSettings& s, ParameterId id, const OrganSettings& settings) noexcept;
    static ParameterMask changedParameters (const OrganSettings& before, const OrganSettings& after) noexcept;
    // Takes every parameter that moved; true when the generator hears a change.
    bool followChanges (GeneratorBlockSettings& s, ParameterMask moved, const OrganSettings& after) noexcept;
    float drawbarGain (float value) noexcept;

    // Renders up to numSamples (the piece at offset in a block of
    // blockSamples) with the events from `next` on that fall into it; returns
    // the samples rendered, fewer when the piece ran out of room for changes.
    int renderPiece (float* upper, float* lower, int numSamples, int offset, int blockSamples, OrganSettings& settings,
        const MidiEvent* events, int numEvents, int& next, OrganListener* listener) noexcept;
    // Remembers the settings from position on: those of the change before
    // with the values written since taken from settings.
    void recordChange (
        int position, const OrganSettings& settings, ParameterMask moved, ParameterMask written, bool silence) noexcept;
    void renderEffects (float* upper, float* lower, int numSamples) noexcept;

    // Runs one stage over the piece in runs of equal stage settings, so a
    // stage is split only where a change reaches it. reach: the parameters
    // its settings are made from; a change that moved none of them (and is
    // no all sound off) leaves them as they were.
    template <typename StageSettings, typename Make, typename Run>
    void runInStretches (int numSamples, ParameterMask reach, Make makeSettings, Run run) noexcept;

    // The stretches of one gain stage's parameter over the piece, with their
    // gains; returns their count.
    int gainStretches (GainStretch* stretches, int numSamples, ParameterId id, float (*gainOf) (float)) noexcept;

    // The pedals join the lower manual after its scanner: they get no vibrato.
    void addPedalBus (float* lower, int numSamples) noexcept;

    ToneGenerator toneGenerator;
    VibratoChorus upperVibrato, lowerVibrato;
    GainStage swell;
    PreampDrive preampDrive;
    Reverb reverb;
    Cabinet cabinet; // both rotary-speaker models
    GainStage volume;
    MidiInput midiInput;

    int sampleRateHz = 48000;
    std::atomic<OutputTap> outputTap { OutputTap::output };
    bool playable = false;

    // The piece being rendered: its settings from its first sample and after
    // each change the stages after the generator hear, in sample order.
    SettingsChange changes[maxChangesPerPiece];
    int numChanges = 0;

    // The generator's settings changes since it last rendered, positions
    // counted from there: the generator takes them in one call, up to the
    // next key event or the piece's end.
    GeneratorSettingsChange generatorChanges[maxChangesPerPiece];
    int numGeneratorChanges = 0;

    // The generator's settings as the last piece left them, with the values
    // they were made from: the next piece takes only what moved since.
    GeneratorBlockSettings lastGeneratorSettings;

    // Drawbar gains by value: a fader going back and forth passes the same
    // few positions, and the gain's power costs more than the rest of a
    // message. Direct-mapped by the value's bits; a NaN marks a free entry.
    static constexpr int drawbarGainBits = 8;
    uint32_t drawbarGainValue[1 << drawbarGainBits];
    float drawbarGainOfValue[1 << drawbarGainBits] {};
    OrganSettings lastGeneratorSource;
    bool lastGeneratorSettingsKnown = false;

    MoveTracker moveTracker;
    OrganSettings settingsBefore; // as the last message left them, kept value by value

    // The swell's and the volume's stretches in the piece being rendered,
    // and their gains when worked out ahead.
    GainStretch swellStretches[maxChangesPerPiece];
    GainStretch volumeStretches[maxChangesPerPiece];
    alignas (16) float swellGains[maxPieceSize] {};
    alignas (16) float volumeGains[maxPieceSize] {};

    // The pedals of the piece being rendered, and whether a pedal drawbar is out.
    alignas (16) float pedalBus[maxPieceSize] {};
    bool pedalBusHeard = false;
};

} // namespace quarbell
