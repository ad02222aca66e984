/*
 * Prepares the organ from the command-line setup, reads a Standard MIDI File into one time-ordered
 * list of channel events, and renders that list through the organ block by block. loadMidiFile
 * checks the file and passes it to songFromMidiFile. The streaming renderSong relies on that
 * function's sorted order, because it walks the events with one iterator that only moves forward.
 * renderLength fixes how many samples are made, and the second renderSong collects the streaming
 * one's blocks into a single stereo buffer. Failures are thrown as CliError.
 */
#include "Render.h"

#include "Error.h"
#include "OptionParsing.h"

#include <SettingsBlob.h>
#include <UserPresets.h>
#include <midi/ControllerMapFile.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace quarbell::cli
{

namespace
{
juce::String describe (const juce::File& file)
{
    return file.getFullPathName ();
}

// At equal times a note-off goes first, so a key struck again at the
// instant it is let go sounds.
bool comesBefore (const juce::MidiMessage& a, const juce::MidiMessage& b)
{
    if (a.getTimeStamp () != b.getTimeStamp ())
        return a.getTimeStamp () < b.getTimeStamp ();

    // Only a note-off before a non-note-off counts as earlier, so other events at the same time
    // compare equal and stable_sort keeps them in track order. For example, a note-on at 1.0 s in
    // track 1 and a note-off at 1.0 s in track 2 end up with the note-off first.
    return a.isNoteOff () && !b.isNoteOff ();
}

// Reads a map file, or a shipped profile by name.
void readControllerMap (const juce::String& fileOrProfile, ControllerMap& controllers)
{
    const auto* profile = findControllerProfile (fileOrProfile.toStdString ());
    const auto file = juce::File::getCurrentWorkingDirectory ().getChildFile (fileOrProfile);

    // The error is raised only when the word is neither a shipped profile nor an existing path.
    if (profile == nullptr && !file.exists ())
    {
        // Most likely a profile's name mistyped: offer the nearest.
        std::vector<std::string> stems;

        // stems is filled completely before names takes pointers into its strings, so no later
        // push_back can move them while names is in use.
        for (int i = 0; i < numControllerProfiles (); ++i)
            stems.push_back (
                juce::String (controllerProfile (i).fileName).upToLastOccurrenceOf (".", false, false).toStdString ());

        std::vector<const char*> names;

        for (const auto& stem : stems)
            names.push_back (stem.c_str ());

        const auto suggestion = closestName (fileOrProfile, names);
        throw CliError (("cannot read " + describe (file) + ": no such file, nor a shipped profile of that name"
            + (suggestion.isNotEmpty () ? "; did you mean '" + suggestion + "'?" : juce::String ())
            + " ('quarbell maps' lists the profiles)")
                            .toStdString ());
    }

    // A file of that name wins over a profile.
    const auto result = profile != nullptr && !file.existsAsFile ()
        ? readControllerMapFile (profile->text, controllers)
        : loadControllerMapFile (file.getFullPathName ().toStdString (), controllers);

    if (!result.ok)
        throw CliError (result.message);
}

} // namespace

void configureOrgan (ParameterValues& parameters, const OrganSetup& setup, ControllerMap* controllers)
{
    // A default-constructed File means no --state was given.
    if (setup.stateFile != juce::File ())
    {
        const auto& file = setup.stateFile;

        if (!file.existsAsFile ())
            throw CliError (("cannot read " + describe (file) + ": no such file").toStdString ());

        juce::MemoryBlock blob;

        if (!file.loadFileAsData (blob))
            throw CliError (("cannot read " + describe (file)).toStdString ());

        // restoreSettingsBlob takes an int size, so the size is clamped to INT_MAX before the
        // cast.
        if (!restoreSettingsBlob (
                parameters, blob.getData (), (int) std::min<size_t> (blob.getSize (), INT_MAX), controllers))
            throw CliError ((describe (file) + " is not a Quarbell settings blob (write one with 'quarbell state')")
                                .toStdString ());
    }

    // presetIndex is 0-based but the message counts from 1: index 4 is reported as preset 5.
    if (setup.presetIndex >= 0 && !applyFactoryPreset (parameters, setup.presetIndex))
        throw CliError (("no factory preset " + juce::String (setup.presetIndex + 1)).toStdString ());

    if (setup.presetFile != juce::File ())
    {
        // A player's preset: the whole state, its controller map included.
        juce::MemoryBlock blob;
        const auto problem = userpresets::read (setup.presetFile, blob);

        if (problem.isNotEmpty ())
            throw CliError (problem.trimCharactersAtEnd (".").toStdString ());

        if (!restoreSettingsBlob (parameters, blob.getData (), (int) blob.getSize (), controllers))
            throw CliError ((describe (setup.presetFile) + " is not a Quarbell preset").toStdString ());
    }

    // Read after the state and the preset file, so this map replaces the one they restored; when
    // no ControllerMap is passed, --map is ignored.
    if (setup.controllerMap.isNotEmpty () && controllers != nullptr)
        readControllerMap (setup.controllerMap, *controllers);

    // Applied last, so each --set overrides the state and the presets; when the same ID is given
    // twice, the later value wins.
    for (const auto& setting : setup.parameters)
    {
        const int index = parameterIndex (setting.id.toRawUTF8 ());

        if (index < 0)
            throw CliError (("unknown parameter '" + setting.id + "'").toStdString ());

        parameters.setPlainValue (index, setting.value);
    }
}

MidiSong loadMidiFile (const juce::File& file)
{
    // Checked before existsAsFile so that a folder gets its own message rather than "no such
    // file".
    if (file.isDirectory ())
        throw CliError ((describe (file) + " is a directory, not a MIDI file").toStdString ());

    if (!file.existsAsFile ())
        throw CliError (("cannot read " + describe (file) + ": no such file").toStdString ());

    juce::FileInputStream stream (file);

    if (stream.failedToOpen ())
        throw CliError (
            ("cannot read " + describe (file) + ": " + stream.getStatus ().getErrorMessage ()).toStdString ());

    juce::MidiFile midi;
    int format = -1;

    if (!midi.readFrom (stream, true, &format))
        throw CliError ((describe (file) + " is not a valid MIDI file").toStdString ());

    // Format 2 tracks are separate songs, not parts to be played together.
    if (format != 0 && format != 1)
        throw CliError ((describe (file) + " is a format " + juce::String (format)
            + " MIDI file; only formats 0 and 1 are supported")
                            .toStdString ());

    try
    {
        return songFromMidiFile (std::move (midi));
    }
    catch (const CliError& e)
    {
        // Errors from songFromMidiFile get the path as a prefix, e.g. "song.mid: no notes to play
        // (no note-on events)".
        throw CliError ((describe (file) + ": " + e.what ()).toStdString ());
    }
}

MidiSong songFromMidiFile (juce::MidiFile file)
{
    // Converted while still inside the MidiFile, whose tempo events give the seconds; the copies
    // made below carry these timestamps.
    file.convertTimestampTicksToSeconds ();

    MidiSong song;

    for (int t = 0; t < file.getNumTracks (); ++t)
        for (const auto* holder : *file.getTrack (t))
            if (!holder->message.isMetaEvent ())
                song.events.push_back (holder->message);

    std::stable_sort (song.events.begin (), song.events.end (), comesBefore);

    // A file with no note-on is refused, even if it holds other channel events.
    const bool hasNoteOn
        = std::any_of (song.events.begin (), song.events.end (), [] (const auto& m) { return m.isNoteOn (); });

    if (!hasNoteOn)
        throw CliError ("no notes to play (no note-on events)");

    return song;
}

juce::int64 sampleOfTime (double seconds, int sampleRate)
{
    // Negative times play at sample 0, and the product is rounded to the nearest sample: 0.5 s at
    // 48000 Hz gives 24000, and 1.00001 s at 44100 Hz gives 44100.
    return std::llround (std::max (0.0, seconds) * sampleRate);
}

// E.g. last event at 10 s, 48000 Hz, 2.5 s tail: 480000 + 120000 = 600000 samples. With a 0 s tail
// it is 480001; an empty song gives just the tail, or 1 sample.
juce::int64 renderLength (const MidiSong& song, const RenderSettings& settings)
{
    const double lastTime = song.events.empty () ? 0.0 : song.events.back ().getTimeStamp ();
    const auto lastSample = sampleOfTime (lastTime, settings.sampleRate);
    const auto tail = std::llround (settings.tailSeconds * settings.sampleRate);

    // At least one sample past the last event, so it reaches the processor.
    return lastSample + std::max<juce::int64> (tail, 1);
}

void renderSong (const MidiSong& song, const RenderSettings& settings, const BlockSink& sink)
{
    // On the heap: the organ holds megabytes of fixed-size state.
    auto organ = std::make_unique<Organ> ();

    // The song's controllers move the parameters through the state's map
    // (the standard one without a state); --set applies at the start.
    ParameterValues parameters;
    configureOrgan (parameters, settings.setup, &organ->controllers ());
    // Carried from block to block: the organ writes the switches it moves
    // itself (the rotor speed from the modulation wheel) into it.
    auto organSettings = parameters.organSettings ();

    organ->setOutputTap (settings.tap);
    // blockSize is the largest block the organ will get; the last block may be shorter.
    organ->prepare (settings.sampleRate, settings.blockSize);

    // Allocated once; each block below wraps the first n samples of these channels without
    // copying.
    juce::AudioBuffer<float> buffer (2, settings.blockSize);
    std::vector<MidiEvent> events;

    const auto total = renderLength (song, settings);
    auto next = song.events.begin ();

    // With 600000 samples and 512-sample blocks, this runs 1172 times and the last block is 448
    // samples long.
    for (juce::int64 blockStart = 0; blockStart < total; blockStart += settings.blockSize)
    {
        const int n = static_cast<int> (std::min<juce::int64> (settings.blockSize, total - blockStart));

        events.clear ();

        // next carries over between blocks. The events are time-sorted and sampleOfTime never
        // decreases with time, so the first event beyond this block ends the scan and is picked up
        // by a later block.
        for (; next != song.events.end (); ++next)
        {
            const auto sample = sampleOfTime (next->getTimeStamp (), settings.sampleRate);

            if (sample >= blockStart + n)
                break;

            // The event's position is its offset inside this block, from 0 to n - 1.
            events.push_back (
                { next->getRawData (), next->getRawDataSize (), static_cast<int32_t> (sample - blockStart) });
        }

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers (), 2, n);
        organ->process (block.getWritePointer (0), block.getWritePointer (1), n, organSettings, events.data (),
            static_cast<int> (events.size ()));
        sink (block);
    }
}

juce::AudioBuffer<float> renderSong (const MidiSong& song, const RenderSettings& settings)
{
    const auto total = renderLength (song, settings);

    // Each channel must fit in an int of samples, which at 48000 Hz is about 12.4 hours.
    if (total > std::numeric_limits<int>::max ())
        throw CliError ("the song is too long to render into memory");

    juce::AudioBuffer<float> result (2, static_cast<int> (total));
    int written = 0;

    renderSong (song, settings,
        [&] (const juce::AudioBuffer<float>& block)
        {
            // written advances by each block's length; the blocks add up to total, so result is
            // filled exactly.
            for (int ch = 0; ch < 2; ++ch)
                result.copyFrom (ch, written, block, ch, 0, block.getNumSamples ());

            written += block.getNumSamples ();
        });

    return result;
}

} // namespace quarbell::cli
