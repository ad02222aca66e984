// Runs the built quarbell program the way a user does.

#include "AudioWriter.h"
#include "TestSupport.h"

#include <Parameters.h>

#include <midi/ControllerMapFile.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

using namespace quarbell::cli::test;

namespace
{
struct RunResult
{
    int exitCode = -1;
    juce::String out, err;
};

juce::String shellQuote (const juce::String& s)
{
    return "'" + s.replace ("'", "'\\''") + "'";
}

// Runs in `folder`; stdout and stderr are captured beside it so they do
// not show up among the files the run leaves. environment: words for env(1),
// such as "HOME=/x" or "-u XDG_DATA_HOME", already quoted.
RunResult runCli (const juce::File& folder, const juce::StringArray& args, const juce::String& environment = {})
{
    const auto outFile = folder.getSiblingFile (folder.getFileName () + ".out");
    const auto errFile = folder.getSiblingFile (folder.getFileName () + ".err");

    juce::String command = "cd " + shellQuote (folder.getFullPathName ()) + " && env " + environment + " "
        + shellQuote (QUARBELL_CLI_PATH);

    for (const auto& arg : args)
        command << " " << shellQuote (arg);

    command << " >" << shellQuote (outFile.getFullPathName ()) << " 2>" << shellQuote (errFile.getFullPathName ());

    RunResult result;
    const int status = std::system (command.toRawUTF8 ());
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    result.out = outFile.loadFileAsString ();
    result.err = errFile.loadFileAsString ();
    outFile.deleteFile ();
    errFile.deleteFile ();
    return result;
}

juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName ());

    names.sort (false);
    return names;
}

// A work folder inside a temp folder, so the capture files sit outside it.
struct Workspace
{
    Workspace () { work.createDirectory (); }

    TempFolder temp;
    juce::File work = temp.folder.getChildFile ("work");
};
} // namespace

// Every mistake a user can make gives one line on stderr, status 2, nothing on
// stdout and no file: all inputs and settings are checked before writing.
TEST (Binary, FailsWithOneLineErrorAndNoOutput)
{
    struct Case
    {
        std::vector<const char*> args;
        std::vector<const char*> messages;
    };

    const Case cases[] {
        { { "render", "missing.mid", "-o", "out.wav" }, { "cannot read", "missing.mid", "no such file" } },
        { { "render", "bad.mid", "-o", "out.wav" }, { "bad.mid is not a valid MIDI file" } },
        { { "render", "silent.mid", "-o", "out.wav" }, { "silent.mid: no notes to play" } },
        { { "render", "in.mid", "bad.mid", "-d", "renders" }, { "bad.mid is not a valid MIDI file" } },
        { { "render", "in.mid", "-o", "out.wav", "--set", "drawbar12=3" },
            { "unknown parameter 'drawbar12'; did you mean 'drawbar1'?" } },
        { { "render", "in.mid", "-o", "out.wav", "--set", "leslieGian=0.5" }, { "did you mean 'leslieGain'?" } },
        { { "render", "in.mid", "-o", "out.wav", "--set", "drawbar3=9" },
            { "drawbar3 needs a value from 0 to 8, got '9'" } },
        { { "render", "in.mid", "-o", "out.wav", "--set", "reverbAttenuation=1" }, { "from 0.2 to 0.95" } },
        { { "render", "in.mid", "-o", "out.wav", "--set", "vcMode=1.5" }, { "vcMode needs a whole number" } },
        { { "render", "in.mid", "-o", "out.wav", "--preset", "Gospel" },
            { "unknown preset \"Gospel\". The factory presets are: \"Corvo Jazz\"", "\"Wendle's sound of coaster\"",
                "\"Gentle Balad\".", "You have no presets of your own in " } },
        { { "render", "in.mid", "-o", "out.wav", "--state", "none.bin" }, { "cannot read", "none.bin" } },
        { { "render", "in.mid", "-o", "out.wav", "--state", "in.mid" }, { "in.mid is not a Quarbell settings blob" } },
        { { "render", "in.mid", "-o", "out.wav", "--frobnicate" }, { "unknown option" } },
        { { "render", "in.mid" }, { "needs an output file" } },
        { { "render", "in.mid", "-o", "no/such/folder/out.wav" }, { "cannot write", "its folder does not exist" } },
        { { "render", "in.mid", "-o", "bad.mid.wav/" }, { "cannot write" } },
        { { "render", "in.mid", "-o", "out.mp3" }, { "cannot write", "out.mp3", "unsupported extension '.mp3'" } },
        { { "render", "in.mid", "-o", "out.flac", "--bits", "32" }, { "FLAC output takes --bits 16 or 24" } },
        { { "render", "in.mid", "in.mid", "-d", "renders" }, { "would both write" } },
        { { "state", "-o", "no/such/folder/s.bin" }, { "cannot write", "its folder does not exist" } },
        { { "render", "in.mid", "-o", "out.wav", "--map", "bad.quarbellmap" },
            { "bad.quarbellmap: line 2: unknown parameter \"nosuch\"" } },
        { { "render", "in.mid", "-o", "out.wav", "--map", "in.mid" }, { "in.mid: line 1: not text" } },
        { { "state", "-o", "s.bin", "--map", "no-such-profile" }, { "cannot read", "no-such-profile" } },
        // Each message says what is wrong in the user's own terms.
        { { "render", "in.mid", "-o", "out.wav", "--map", "korg-cx3" },
            { "cannot read", "korg-cx3: no such file, nor a shipped profile", "did you mean 'korg-cx-3'?" } },
        { { "render", "in.mid", "-o", "out.wav", "--map", "range.quarbellmap" },
            { "range.quarbellmap: line 1: bad option \"range=0..9\": its end 9 is above drawbar0's range, 0 to 8" } },
        { { "render", "in.mid", "-o", "bad.mid.wav" }, { "cannot write", "bad.mid.wav: it is a folder" } },
        { { "render", "in.mid", "-d", "in.mid" }, { "cannot write into", "in.mid: it is a file, not a folder" } },
        { { "render", "in.mid", "-o", "in.mid/out.wav" }, { "cannot write", "in.mid is a file, not a folder" } },
        { { "state", "-o", "in.mid/s.bin" }, { "cannot write", "in.mid is a file, not a folder" } },
        { { "render", "in.mid", "-o", "out.wav", "--set", "vcMode=C4" },
            { "vcMode needs a whole number from 0 to 5 or V-1/C-1/V-2/C-2/V-3/C-3, got 'C4'" } },
        { { "render", "in.mid", "-o", "out.wav", "--format", "flac" },
            { "--format flac disagrees with out.wav: with -o the file's extension names the format" } },
        { { "help", "play" }, { "unknown command 'play'" } },
    };

    for (const auto& c : cases)
    {
        Workspace space;
        writeMidiFile (space.work.getChildFile ("in.mid"), { { 1, 60, 0.0, 0.1 } });
        writeMidiFile (space.work.getChildFile ("silent.mid"), {}, 1.0);
        space.work.getChildFile ("bad.mid").replaceWithText ("MThd garbage");
        space.work.getChildFile ("bad.mid.wav").createDirectory ();
        space.work.getChildFile ("bad.quarbellmap").replaceWithText ("12 drawbar0\n13 nosuch\n");
        space.work.getChildFile ("range.quarbellmap").replaceWithText ("12 drawbar0 range=0..9\n");

        juce::StringArray args;
        for (auto* a : c.args)
            args.add (a);

        SCOPED_TRACE (args.joinIntoString (" "));
        // No presets of the user's own, whatever the machine's home holds.
        const auto result
            = runCli (space.work, args, "XDG_DATA_HOME=" + shellQuote (space.temp.folder.getFullPathName ()));

        EXPECT_EQ (result.exitCode, 2);
        EXPECT_TRUE (result.err.startsWith ("quarbell: error: ")) << result.err;
        for (const char* message : c.messages)
            EXPECT_TRUE (result.err.contains (message)) << result.err;
        EXPECT_EQ (result.err.indexOfChar ('\n'), result.err.length () - 1) << "not one line: " << result.err;
        EXPECT_TRUE (result.out.isEmpty ()) << result.out;
        EXPECT_EQ (filesIn (space.work),
            juce::StringArray (
                { "bad.mid", "bad.mid.wav", "bad.quarbellmap", "in.mid", "range.quarbellmap", "silent.mid" }));
        EXPECT_EQ (
            space.work.getChildFile ("bad.mid.wav").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST (Binary, WritesFloatStereoWavAtTheRequestedRate)
{
    Workspace space;
    writeMidiFile (space.work.getChildFile ("in.mid"), { { 1, 60, 0.0, 0.2 }, { 2, 43, 0.1, 0.3 } });

    const auto result = runCli (space.work,
        { "render", "in.mid", "-o", "out.wav", "--rate", "44100", "--block", "300", "--tail", "0.25", "--set",
            "vcMode=2", "--set", "leslieOnOff=off" });

    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_TRUE (result.err.isEmpty ()) << result.err;
    EXPECT_TRUE (result.out.contains (space.work.getChildFile ("out.wav").getFullPathName ())) << result.out;
    EXPECT_TRUE (result.out.contains ("dBFS")) << result.out;
    EXPECT_EQ (result.out.indexOfChar ('\n'), result.out.length () - 1) << result.out;
    EXPECT_EQ (filesIn (space.work), juce::StringArray ({ "in.mid", "out.wav" }));

    const auto wav = readWavFile (space.work.getChildFile ("out.wav"));
    EXPECT_EQ (wav.sampleRate, 44100.0);
    EXPECT_EQ (wav.bitsPerSample, 32);
    EXPECT_TRUE (wav.isFloat);
    ASSERT_EQ (wav.samples.getNumChannels (), 2);
    EXPECT_EQ (wav.samples.getNumSamples (), juce::roundToInt ((0.3 + 0.25) * 44100));
    EXPECT_GT (wav.samples.getMagnitude (0, 0, wav.samples.getNumSamples ()), 0.05f);
    EXPECT_GT (wav.samples.getMagnitude (1, 0, wav.samples.getNumSamples ()), 0.05f);
}

TEST (Binary, PrintsVersionAndHelp)
{
    Workspace space;

    const auto version = runCli (space.work, { "--version" });
    EXPECT_EQ (version.exitCode, 0);
    EXPECT_EQ (version.out, juce::String (QUARBELL_VERSION_STRING) + "\n");

    EXPECT_EQ (version.out, "1.1.1\n");

    const auto help = runCli (space.work, { "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.out.startsWith ("usage: quarbell render")) << help.out;
    EXPECT_TRUE (help.out.contains ("leslieOnOff")) << help.out;
    EXPECT_TRUE (help.out.contains ("# NAME N sections at R Hz")) << help.out;

    const auto renderHelp = runCli (space.work, { "render", "--help" });
    EXPECT_EQ (renderHelp.exitCode, 0);
    EXPECT_TRUE (renderHelp.out.contains ("--preset NAME")) << renderHelp.out;
    EXPECT_TRUE (renderHelp.out.contains ("examples:")) << renderHelp.out;
    EXPECT_NE (renderHelp.out, help.out);

    // "help COMMAND" and "COMMAND help" print what "COMMAND --help" prints.
    for (const char* command : { "render", "state", "cabinet", "filters", "presets", "params", "maps" })
    {
        SCOPED_TRACE (command);
        const auto expected = runCli (space.work, { command, "--help" });
        ASSERT_EQ (expected.exitCode, 0);

        for (const auto& args : { juce::StringArray { "help", command }, juce::StringArray { command, "help" } })
        {
            const auto result = runCli (space.work, args);
            EXPECT_EQ (result.exitCode, 0) << args.joinIntoString (" ");
            EXPECT_EQ (result.out, expected.out) << args.joinIntoString (" ");
            EXPECT_TRUE (result.err.isEmpty ()) << result.err;
        }
    }

    EXPECT_NE (runCli (space.work, { "help", "cabinet" }).out, help.out);
}

TEST (Binary, ListsPresetsAndParameters)
{
    Workspace space;

    const auto presets = runCli (space.work, { "presets" });
    EXPECT_EQ (presets.exitCode, 0);
    const auto presetLines = juce::StringArray::fromLines (presets.out.trimEnd ());
    ASSERT_EQ (presetLines.size (), 13) << presets.out;
    EXPECT_EQ (presetLines[0], " 1  Corvo Jazz");
    EXPECT_EQ (presetLines[10], "11  Wendle's sound of coaster");
    EXPECT_EQ (presetLines[12], "13  Gentle Balad");

    // The shipped controller profiles, by the name --map takes and the device.
    const auto maps = runCli (space.work, { "maps" });
    EXPECT_EQ (maps.exitCode, 0);
    const auto mapLines = juce::StringArray::fromLines (maps.out.trimEnd ());
    EXPECT_EQ (mapLines.size (), quarbell::numControllerProfiles ()) << maps.out;
    EXPECT_TRUE (maps.out.contains ("korg-cx-3               Korg CX-3 (2000)\n")) << maps.out;

    const auto params = runCli (space.work, { "params" });
    EXPECT_EQ (params.exitCode, 0);
    auto lines = juce::StringArray::fromLines (params.out);
    lines.removeEmptyStrings ();

    // A header, a row per parameter, a note on drawbars and one on the
    // scanner's named positions; the ID column lines up.
    ASSERT_EQ (lines.size (), quarbell::numParameters + 3) << params.out;
    EXPECT_EQ (lines[lines.size () - 1],
        "vcMode: 0 V-1, 1 C-1, 2 V-2, 3 C-2, 4 V-3, 5 C-3 (--set takes the number or the name)");
    const int idColumn = lines[0].indexOf ("ID");
    const std::pair<int, const char*> rows[] { { 1, " 0  drawbar0 " }, { 24, "23  FastLeslie " }, { 33, "32  vcMode " },
        { 37, "36  reverbAttenuation " } };

    for (const auto& [row, start] : rows)
    {
        EXPECT_TRUE (lines[row].startsWith (start)) << lines[row];
        EXPECT_EQ (
            lines[row].indexOf (juce::String (start).trim ().fromFirstOccurrenceOf ("  ", false, false)), idColumn)
            << lines[row];
    }

    EXPECT_TRUE (lines[33].contains ("0 to 5 (whole)")) << lines[33];
    EXPECT_TRUE (lines[37].contains ("0.2 to 0.95")) << lines[37];
    EXPECT_TRUE (lines[37].trimEnd ().endsWith ("0.7")) << lines[37];
    EXPECT_TRUE (lines[22].contains ("off/on") && lines[22].trimEnd ().endsWith ("on")) << lines[22];
    // A choice lists its labels and shows its default by name.
    const int cabinet = quarbell::parameterIndex ("rotaryModel") + 1;
    EXPECT_TRUE (lines[cabinet].contains ("classic/studio") && lines[cabinet].trimEnd ().endsWith ("classic"))
        << lines[cabinet];
}

TEST (Binary, PrintsTheFilterSets)
{
    Workspace space;
    const auto result = runCli (space.work, { "filters", "--rate", "48000" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto lines = juce::StringArray::fromLines (result.out.trimEnd ());
    const int header = lines.indexOf ("# low-cut 1 section at 48000 Hz");
    ASSERT_GE (header, 0) << result.out;

    const auto section = juce::StringArray::fromTokens (lines[header + 1], " ", "");
    ASSERT_EQ (section.size (), 6);
    EXPECT_EQ (section[0], "1");
    EXPECT_EQ (section[1], "-2");
    EXPECT_NEAR (section[4].getDoubleValue (), -1.9944464, 1e-7);
    EXPECT_TRUE (lines[header + 2].startsWith ("gain 0.99722707")) << lines[header + 2];

    // Five sets: 25 + 1 + 30 + 2 + 25 sections, each with a header and a gain line.
    EXPECT_EQ (lines.size (), 83 + 5 * 2);
    EXPECT_TRUE (lines[0] == "# preamp 25 sections at 48000 Hz") << lines[0];
}

TEST (Binary, WritesAiffAndFlac)
{
    struct Case
    {
        std::vector<const char*> args;
        const char* file;
        int rate;
        int bits;
    };

    const Case cases[] {
        { { "-o", "out.aif", "--rate", "44100" }, "out.aif", 44100, 24 },
        { { "-o", "out.aiff", "--bits", "16" }, "out.aiff", 48000, 16 },
        { { "-o", "out.flac", "--rate", "96000" }, "out.flac", 96000, 24 },
        { { "-o", "out.FLAC", "--bits", "16", "--rate", "88200" }, "out.FLAC", 88200, 16 },
        { { "-o", "out.wav", "--bits", "24" }, "out.wav", 48000, 24 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        Workspace space;
        writeMidiFile (space.work.getChildFile ("in.mid"), { { 1, 60, 0.0, 0.2 } });

        juce::StringArray args { "render", "in.mid", "--tail", "0.3" };
        for (auto* a : c.args)
            args.add (a);

        const auto result = runCli (space.work, args);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_TRUE (result.out.contains (juce::String (c.bits) + "-bit")) << result.out;
        EXPECT_EQ (filesIn (space.work), juce::StringArray ({ "in.mid", c.file }));

        const auto audio = readWavFile (space.work.getChildFile (c.file));
        EXPECT_EQ (audio.sampleRate, c.rate);
        EXPECT_EQ (audio.bitsPerSample, c.bits);
        EXPECT_FALSE (audio.isFloat);
        EXPECT_EQ (audio.samples.getNumChannels (), 2);
        EXPECT_EQ (audio.samples.getNumSamples (), juce::roundToInt (0.5 * c.rate));
        EXPECT_GT (audio.samples.getMagnitude (0, audio.samples.getNumSamples ()), 0.001f);
    }
}

// Length: the last event plus the tail, 2.5 s unless given.
TEST (Binary, LengthIsLastEventPlusTail)
{
    const std::tuple<const char*, const char*, double> cases[] { { "96000", nullptr, 2.5 }, { "22050", "0", 0.0 },
        { "44100", "1.25", 1.25 } };

    for (const auto& [rate, tail, tailSeconds] : cases)
    {
        SCOPED_TRACE (rate);
        Workspace space;
        writeMidiFile (space.work.getChildFile ("in.mid"), { { 1, 60, 0.0, 0.2 }, { 2, 40, 0.5, 0.75 } }, 5.0);

        juce::StringArray args { "render", "in.mid", "-o", "out.wav", "--rate", rate };
        if (tail != nullptr)
            args.addArray ({ "--tail", tail });

        ASSERT_EQ (runCli (space.work, args).exitCode, 0);
        const auto wav = readWavFile (space.work.getChildFile ("out.wav"));
        const int expected = juce::roundToInt (0.75 * juce::String (rate).getIntValue ())
            + std::max (1, juce::roundToInt (tailSeconds * juce::String (rate).getIntValue ()));
        EXPECT_EQ (wav.samples.getNumSamples (), expected);
    }
}

TEST (Binary, PresetStateAndSettingsShapeTheSound)
{
    Workspace space;
    writeMidiFile (space.work.getChildFile ("in.mid"), { { 1, 67, 0.0, 0.4 }, { 2, 43, 0.0, 0.4 } });

    const auto render = [&] (const juce::String& output, juce::StringArray extra)
    {
        juce::StringArray args { "render", "in.mid", "-o", output, "--tail", "0.2", "--rate", "44100" };
        args.addArray (extra);
        const auto result = runCli (space.work, args);
        EXPECT_EQ (result.exitCode, 0) << result.err;
        return readWavFile (space.work.getChildFile (output)).samples;
    };

    const auto same = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumSamples () != b.getNumSamples () || a.getNumChannels () != b.getNumChannels ())
            return false;

        for (int ch = 0; ch < a.getNumChannels (); ++ch)
            if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples ())
                != 0)
                return false;

        return true;
    };

    const juce::StringArray settings { "--set", "drawbar3=2", "--set", "percussion=on", "--set", "roomSize=40", "--set",
        "leslieOnOff=off" };

    // quarbell state writes the blob and prints its text.
    juce::StringArray stateArgs { "state", "-o", "organ.bin" };
    stateArgs.addArray (settings);
    const auto state = runCli (space.work, stateArgs);
    ASSERT_EQ (state.exitCode, 0) << state.err;

    juce::MemoryBlock blob;
    ASSERT_TRUE (space.work.getChildFile ("organ.bin").loadFileAsData (blob));
    ASSERT_GT (blob.getSize (), 9u);
    EXPECT_EQ (std::memcmp (blob.getData (), "VC2!", 4), 0);
    EXPECT_EQ (state.out,
        juce::String::fromUTF8 (static_cast<const char*> (blob.getData ()) + 8, (int) blob.getSize () - 9) + "\n");
    EXPECT_TRUE (state.out.contains (" drawbar3=\"0.25\" ")) << state.out;
    EXPECT_TRUE (state.out.contains (" leslieOnOff=\"0.0\" ")) << state.out;

    const auto plain = render ("plain.wav", {});
    const auto viaSet = render ("set.wav", settings);
    const auto viaState = render ("state.wav", { "--state", "organ.bin" });
    const auto preset = render ("preset.wav", { "--preset", "Purple Rock" });
    const auto presetThenSet = render ("preset-set.wav", { "--preset", "Purple Rock", "--set", "leslieOnOff=off" });
    const auto stateThenPreset = render ("state-preset.wav", { "--state", "organ.bin", "--preset", "Purple Rock" });

    EXPECT_FALSE (same (plain, viaSet));
    EXPECT_TRUE (same (viaSet, viaState));
    EXPECT_FALSE (same (plain, preset));
    EXPECT_FALSE (same (preset, presetThenSet));
    EXPECT_TRUE (same (preset, stateThenPreset)); // the preset sets everything the blob did
}

// A format 1 file whose conductor track slows from 120 to 60 bpm after two
// beats: the note on beat 4 starts at 3 s, as the generator's output shows.
TEST (Binary, TempoMapPlacesNotes)
{
    Workspace space;
    constexpr int tpq = 96;

    juce::MidiMessageSequence conductor, upper, lower;
    conductor.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    conductor.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), 2 * tpq);
    lower.addEvent (juce::MidiMessage::noteOn (2, 48, (juce::uint8) 90), 1 * tpq); // 0.5 s
    lower.addEvent (juce::MidiMessage::noteOff (2, 48), 3 * tpq); // 2 s
    upper.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 90), 4 * tpq); // 3 s
    upper.addEvent (juce::MidiMessage::noteOff (1, 72), 4 * tpq + tpq / 4); // 3.25 s

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (tpq);
    midi.addTrack (conductor);
    midi.addTrack (upper);
    midi.addTrack (lower);
    {
        juce::FileOutputStream stream (space.work.getChildFile ("tempo.mid"));
        ASSERT_TRUE (midi.writeTo (stream, 1));
    }

    const auto result = runCli (space.work,
        { "render", "tempo.mid", "-o", "gen.wav", "--tap", "generator", "--block", "100", "--tail", "0.1", "--quiet" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_TRUE (result.out.isEmpty ()) << result.out;

    const auto wav = readWavFile (space.work.getChildFile ("gen.wav"));
    ASSERT_EQ (wav.samples.getNumSamples (), juce::roundToInt (3.35 * 48000));

    const auto onset = [&] (int channel)
    {
        for (int i = 0; i < wav.samples.getNumSamples (); ++i)
            if (wav.samples.getSample (channel, i) != 0.0f)
                return i;
        return -1;
    };

    EXPECT_EQ (onset (0), 3 * 48000);
    EXPECT_EQ (onset (1), 24000);
}

TEST (Binary, RendersSeveralInputsIntoAFolder)
{
    Workspace space;
    writeMidiFile (space.work.getChildFile ("one.mid"), { { 1, 60, 0.0, 0.1 } });
    writeMidiFile (space.work.getChildFile ("two.mid"), { { 2, 48, 0.0, 0.3 } });

    const auto result = runCli (space.work,
        { "render", "one.mid", "two.mid", "-d", "renders/flac", "--format", "flac", "--bits", "16", "--tail", "0.1" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    // One summary line each: duration, peak, overs, speed.
    const auto lines = juce::StringArray::fromLines (result.out.trimEnd ());
    ASSERT_EQ (lines.size (), 2) << result.out;
    for (const auto& line : lines)
    {
        EXPECT_TRUE (line.contains (" s, peak ") && line.contains (" dBFS, 0 samples above full scale, ")
            && line.endsWith ("x real time"))
            << line;
    }

    const auto folder = space.work.getChildFile ("renders/flac");
    EXPECT_EQ (filesIn (folder), juce::StringArray ({ "one.flac", "two.flac" }));
    EXPECT_EQ (readWavFile (folder.getChildFile ("one.flac")).samples.getNumSamples (), juce::roundToInt (0.2 * 48000));
    EXPECT_EQ (readWavFile (folder.getChildFile ("two.flac")).samples.getNumSamples (), juce::roundToInt (0.4 * 48000));
}

// With only the 8' drawbar out, key A4 sounds tonewheel 45 alone. At 44.1 kHz
// its loop holds 5 cycles in 501 samples, so it plays 44100 * 5 / 501 Hz.
TEST (Binary, PitchOfA4AtEachRate)
{
    const std::pair<int, double> cases[] { { 48000, 440.0 }, { 44100, 44100.0 * 5.0 / 501.0 } };

    for (const auto& [rate, expected] : cases)
    {
        SCOPED_TRACE (rate);
        Workspace space;
        writeMidiFile (space.work.getChildFile ("a4.mid"), { { 1, 69, 0.0, 2.0 } });

        const auto result = runCli (space.work,
            { "render", "a4.mid", "-o", "a4.wav", "--rate", juce::String (rate), "--tail", "0.1", "--set", "drawbar0=8",
                "--set", "drawbar1=8" });
        ASSERT_EQ (result.exitCode, 0) << result.err;

        const auto wav = readWavFile (space.work.getChildFile ("a4.wav"));
        ASSERT_EQ (wav.sampleRate, rate);
        ASSERT_GE (wav.samples.getNumSamples (), 2 * rate);

        const double measured
            = measureFrequency (wav.samples.getReadPointer (0), rate / 10, rate * 19 / 10, wav.sampleRate);
        EXPECT_NEAR (measured, expected, 0.02);
    }
}

// A file's channel-3 notes play the pedals: silent while both pedal drawbars
// are in, sounding once --set pulls one out, the 8' at the key's pitch.
TEST (Binary, PedalDrawbarsSetFromTheCommandLine)
{
    Workspace space;
    writeMidiFile (space.work.getChildFile ("pedal.mid"), { { 3, 36, 0.0, 2.0 } });

    const auto render = [&] (const juce::String& output, juce::StringArray extra)
    {
        juce::StringArray args { "render", "pedal.mid", "-o", output, "--tail", "0.1", "--set", "leslieOnOff=off" };
        args.addArray (extra);
        const auto result = runCli (space.work, args);
        EXPECT_EQ (result.exitCode, 0) << result.err;
        return readWavFile (space.work.getChildFile (output));
    };

    const auto silent = render ("in.wav", {});
    EXPECT_EQ (silent.samples.getMagnitude (0, silent.samples.getNumSamples ()), 0.0f);

    const auto sixteen = render ("sixteen.wav", { "--set", "pedaldrawbar0=0" });
    EXPECT_GT (sixteen.samples.getRMSLevel (0, 4800, 48000), 0.001f);

    // Four one-pole low-passes at the pitch leave the fundamental well above
    // the mix's upper partials for the zero crossings.
    const auto eight = render ("eight.wav", { "--set", "pedaldrawbar1=0" });
    std::vector<float> x (eight.samples.getReadPointer (0), eight.samples.getReadPointer (0) + 96000);
    const double a = std::exp (-2.0 * juce::MathConstants<double>::pi * 65.406 / eight.sampleRate);

    for (int pass = 0; pass < 4; ++pass)
    {
        double y = 0.0;

        for (auto& v : x)
            v = (float) (y = (1.0 - a) * v + a * y);
    }

    EXPECT_NEAR (measureFrequency (x.data (), 24000, 96000, eight.sampleRate), 65.406, 0.2);
}

// A preset saved in the editor's folder plays by its name: under
// $XDG_DATA_HOME, or ~/.local/share without it; the same sound as its path.
TEST (Binary, PlaysThePlayersPresetsByName)
{
    struct Case
    {
        const char* label;
        const char* folder; // the preset folder, under the temp folder
        const char* environment; // with TEMP standing for the temp folder
    };

    const Case cases[] {
        { "XDG_DATA_HOME", "data/Quarbell/Presets", "XDG_DATA_HOME=TEMP/data HOME=TEMP/nobody" },
        { "home", "home/.local/share/Quarbell/Presets", "-u XDG_DATA_HOME HOME=TEMP/home" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        Workspace space;
        const auto environment
            = juce::String (c.environment).replace ("TEMP", shellQuote (space.temp.folder.getFullPathName ()));
        const auto folder = space.temp.folder.getChildFile (c.folder);
        ASSERT_TRUE (folder.createDirectory ());
        writeMidiFile (space.work.getChildFile ("in.mid"), { { 1, 60, 0.0, 0.3 }, { 2, 48, 0.0, 0.3 } });

        const auto preset = folder.getChildFile ("MyJazz.quarbellpreset");
        ASSERT_EQ (runCli (space.work,
                       { "state", "-o", preset.getFullPathName (), "--preset", "Corvo Jazz", "--set", "drawbar8=0" })
                       .exitCode,
            0);

        const auto render = [&] (const juce::String& output, const juce::String& presetArgument)
        {
            const auto result = runCli (space.work,
                { "render", "in.mid", "-o", output, "--tail", "0.1", "--preset", presetArgument, "--quiet" },
                environment);
            EXPECT_EQ (result.exitCode, 0) << result.err;
            EXPECT_TRUE (result.err.isEmpty ()) << result.err;
            juce::MemoryBlock bytes;
            space.work.getChildFile (output).loadFileAsData (bytes);
            return bytes;
        };

        const auto byName = render ("name.wav", "MyJazz");
        EXPECT_GT (byName.getSize (), 1000u);
        EXPECT_EQ (byName, render ("path.wav", preset.getFullPathName ()));
        EXPECT_NE (byName, render ("factory.wav", "Corvo Jazz"));

        // A mistyped name: the message names the player's presets and their folder.
        const auto typo
            = runCli (space.work, { "render", "in.mid", "-o", "typo.wav", "--preset", "MyJaz" }, environment);
        EXPECT_EQ (typo.exitCode, 2);
        EXPECT_TRUE (typo.err.contains ("did you mean \"MyJazz\"?")) << typo.err;
        EXPECT_TRUE (typo.err.contains ("Your presets (in " + folder.getFullPathName () + "): \"MyJazz\"."))
            << typo.err;

        // One of the player's named as a factory preset: the factory one plays, and a note says so.
        preset.copyFileTo (folder.getChildFile ("Corvo Jazz.quarbellpreset"));
        const auto shadowed = runCli (space.work,
            { "render", "in.mid", "-o", "shadow.wav", "--tail", "0.1", "--preset", "Corvo Jazz" }, environment);
        EXPECT_EQ (shadowed.exitCode, 0) << shadowed.err;
        EXPECT_TRUE (shadowed.err.startsWith ("quarbell: note: \"Corvo Jazz\" is a factory preset and one of yours"))
            << shadowed.err;
        juce::MemoryBlock shadow;
        space.work.getChildFile ("shadow.wav").loadFileAsData (shadow);
        EXPECT_EQ (shadow, render ("factory-again.wav", "Corvo Jazz"));
    }
}

namespace
{
// Starts the program in `folder` with INT and TERM at their default action
// (a shell's background job would ignore INT) and its output discarded.
pid_t startCli (const juce::File& folder, const juce::StringArray& args)
{
    std::vector<std::string> words { QUARBELL_CLI_PATH };

    for (const auto& a : args)
        words.push_back (a.toStdString ());

    std::vector<char*> argv;

    for (auto& w : words)
        argv.push_back (w.data ());

    argv.push_back (nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t defaults;
    sigemptyset (&defaults);
    sigaddset (&defaults, SIGINT);
    sigaddset (&defaults, SIGTERM);
    posix_spawnattr_setsigdefault (&attributes, &defaults);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

    // posix_spawn has no working folder of its own before glibc 2.29's _np call.
    const auto previous = juce::File::getCurrentWorkingDirectory ();
    folder.setAsCurrentWorkingDirectory ();
    pid_t pid = -1;
    const int error = posix_spawn (&pid, argv[0], &actions, &attributes, argv.data (), environ);
    previous.setAsCurrentWorkingDirectory ();

    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);
    return error == 0 ? pid : -1;
}

// Waits up to `seconds` for the child; its wait status, or -1 (and it is killed).
int waitFor (pid_t pid, double seconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes () + seconds * 1000.0;
    int status = 0;

    while (juce::Time::getMillisecondCounterHiRes () < end)
    {
        if (waitpid (pid, &status, WNOHANG) == pid)
            return status;

        juce::Thread::sleep (20);
    }

    kill (pid, SIGKILL);
    waitpid (pid, &status, 0);
    return -1;
}

// Whether a file whose name holds "temp" shows anywhere under the folder.
bool holdsTemporaryFile (const juce::File& folder)
{
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        if (f.getFileName ().contains ("temp"))
            return true;

    return false;
}
} // namespace

// Ctrl-C or TERM in the middle of a long render or cabinet run: the
// unfinished file goes, so does a folder the run made for it, and the status
// says which signal.
TEST (Binary, InterruptedRenderLeavesNothing)
{
    // A minute of tail at the highest rate, a sample a block: far longer
    // than the test waits.
    const std::vector<const char*> longRender { "render", "in.mid", "--rate", "384000", "--block", "1", "--tail",
        "60" };

    struct Case
    {
        int signal;
        int status;
        std::vector<const char*> args; // after longRender's, or whole for the cabinet
        bool cabinet = false;
    };

    const Case cases[] {
        { SIGINT, 130, { "-o", "out.wav" } },
        { SIGTERM, 143, { "-o", "out.flac" } },
        { SIGINT, 130, { "-d", "renders/new" } },
        { SIGTERM, 143, { "-d", "renders/new", "--format", "aiff" } },
        { SIGTERM, 143, { "cabinet", "in.wav", "-o", "out.wav" }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.signal) + " " + c.args[1]);
        Workspace space;
        juce::StringArray args;

        if (c.cabinet)
        {
            // A minute of sound at 192 kHz: seconds of work for the cabinet.
            juce::AudioBuffer<float> tone (1, 192000 * 60);
            for (int i = 0; i < tone.getNumSamples (); ++i)
                tone.setSample (0, i, 0.25f * std::sin (0.0144f * (float) i));
            quarbell::cli::writeAudioFile (
                space.work.getChildFile ("in.wav"), { quarbell::cli::AudioFileType::wav, 16 }, tone, 192000);
        }
        else
        {
            writeMidiFile (space.work.getChildFile ("in.mid"), { { 1, 60, 0.0, 1.0 } });

            for (auto* a : longRender)
                args.add (a);
        }

        for (auto* a : c.args)
            args.add (a);

        const auto before = filesIn (space.work);
        const auto pid = startCli (space.work, args);
        ASSERT_GT (pid, 0);

        // The work has begun once the temporary file is there.
        const auto giveUp = juce::Time::getMillisecondCounterHiRes () + 30000.0;
        while (!holdsTemporaryFile (space.work) && juce::Time::getMillisecondCounterHiRes () < giveUp)
            juce::Thread::sleep (5);

        ASSERT_TRUE (holdsTemporaryFile (space.work)) << "no temporary file after 30 s";
        ASSERT_EQ (kill (pid, c.signal), 0);

        const int status = waitFor (pid, 30.0);
        ASSERT_NE (status, -1) << "still running 30 s after the signal";
        ASSERT_TRUE (WIFEXITED (status)) << "ended by signal " << (WIFSIGNALED (status) ? WTERMSIG (status) : 0);
        EXPECT_EQ (WEXITSTATUS (status), c.status);
        EXPECT_EQ (filesIn (space.work), before);
    }
}
