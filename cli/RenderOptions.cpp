/*
 * Parses the arguments of `quarbell render` and `quarbell state`, and resolves organ preset names
 * and tap names. Both commands hand readArguments an option lambda. That lambda first tries
 * readSetupOption, which fills options.render.setup from --set, --preset, --state and --map, and
 * then the command's own options. Once readArguments returns true, the collected words are checked
 * and turned into render jobs or the state output path; a false return ends parsing with nothing
 * checked. Unknown preset names are reported with the nearest match and the lists to choose from.
 */
#include "OptionParsing.h"

#include "Error.h"

#include <Parameters.h>
#include <UserPresets.h>
#include <presets/FactoryPresets.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace quarbell::cli
{

namespace
{
// The options that set the organ up, shared by render and state.
bool readSetupOption (ArgumentReader& reader, Options& options)
{
    // Returns false for any argument it does not know, leaving it to the caller's own options.
    const auto& arg = reader.arg ();
    auto& setup = options.render.setup;

    if (arg == "--set")
        setup.parameters.push_back (parseParameterSetting (reader.value ()));
    else if (arg == "--preset")
    {
        // Each --preset replaces both fields, so when several are given the last wins; a factory
        // choice also clears a file set by an earlier one.
        const auto choice = findOrganPreset (reader.value (), userpresets::defaultFolder ());
        setup.presetIndex = choice.factoryIndex;
        setup.presetFile = choice.file;

        if (choice.note.isNotEmpty ())
            options.notes.add (choice.note);
    }
    else if (arg == "--state")
        setup.stateFile = resolvePath (reader.value ());
    else if (arg == "--map")
        setup.controllerMap = reader.value ();
    else
        return false;

    return true;
}

juce::String inQuotes (const juce::String& s)
{
    // Double quotes: one factory name holds an apostrophe.
    return "\"" + s + "\"";
}

// Joins every factory name, quoted, with commas, for error messages.
juce::String factoryPresetList ()
{
    juce::StringArray names;

    for (const char* preset : factoryPresetsNames)
        names.add (inQuotes (preset));

    return names.joinIntoString (", ");
}

} // namespace

// Inputs may be several. -o writes one file whose extension names its format, while -d writes one
// file per input into a folder, in --format (wav by default).
void parseRender (ArgumentReader& reader, Options& options)
{
    juce::StringArray inputs;
    juce::String output, folder;
    std::optional<AudioFileType> formatName;
    int bits = 0;

    const auto option = [&] (const juce::String& arg)
    {
        if (readSetupOption (reader, options))
            return true;

        if (arg == "-o" || arg == "--output")
            output = reader.value ();
        else if (arg == "-d" || arg == "--output-dir")
            folder = reader.value ();
        else if (arg == "--format")
            formatName = parseFormatName (reader.value ());
        else if (arg == "--bits")
            bits = parseBits (reader.value ());
        else if (arg == "--rate")
            options.render.sampleRate = parseIntegerOption (arg, reader.value (), minSampleRate, maxSampleRate);
        else if (arg == "--block")
            options.render.blockSize = parseIntegerOption (arg, reader.value (), 1, maxBlockSize);
        else if (arg == "--tail")
            options.render.tailSeconds = parseSecondsOption (arg, reader.value (), maxTailSeconds);
        else if (arg == "--tap")
            options.render.tap = parseTap (reader.value ());
        else if (arg == "-q" || arg == "--quiet")
            options.quiet = true;
        else
            return false;

        return true;
    };

    if (!readArguments (reader, options, Command::render, &inputs, option))
        return;

    if (inputs.isEmpty ())
        throw CliError ("render needs an input MIDI file");

    // Exactly one of -o and -d must be given.
    if (output.isNotEmpty () && folder.isNotEmpty ())
        throw CliError ("give either -o FILE or -d FOLDER, not both");

    if (output.isEmpty () && folder.isEmpty ())
        throw CliError ("render needs an output file: -o OUT.wav (or -d FOLDER for several inputs)");

    if (output.isNotEmpty ())
    {
        if (inputs.size () > 1)
            throw CliError ("-o takes one input; use -d FOLDER to render several files");

        const auto target = resolvePath (output);
        const auto type = audioFileTypeOf (target);

        // The extension names the format; a --format saying the same is harmless.
        if (formatName && *formatName != type)
            throw CliError (("--format " + fileExtension (*formatName).substring (1) + " disagrees with "
                + target.getFileName () + ": with -o the file's extension names the format")
                                .toStdString ());

        options.format = makeOutputFormat (type, bits);
        options.jobs.push_back ({ resolvePath (inputs[0]), target });
    }
    else
    {
        options.format = makeOutputFormat (formatName.value_or (AudioFileType::wav), bits);
        // Unlike -o, -d may name a folder that does not exist yet.
        options.createOutputFolder = true;
        const auto dir = resolvePath (folder);

        // Only an existing file is refused here; a missing path passes.
        if (dir.existsAsFile ())
            throw CliError (("cannot write into " + dir.getFullPathName ()
                + ": it is a file, not a folder (-d names the folder the renders go into; -o names one file)")
                                .toStdString ());

        for (const auto& name : inputs)
        {
            const auto input = resolvePath (name);
            // Each output is the input's name without its extension plus the format's extension:
            // song.mid rendered into DIR becomes DIR/song.wav.
            const auto target
                = dir.getChildFile (input.getFileNameWithoutExtension () + fileExtension (options.format.type));

            // Inputs with the same name in different folders, e.g. a/song.mid and b/song.mid, or
            // the same input given twice, would overwrite one another, so the second one is
            // refused.
            for (const auto& job : options.jobs)
                if (job.output == target)
                    throw CliError ((job.input.getFullPathName () + " and " + input.getFullPathName ()
                        + " would both write " + target.getFullPathName ())
                                        .toStdString ());

            options.jobs.push_back ({ input, target });
        }
    }

    // Checked for -o and -d alike, e.g. render song.wav -o song.wav is refused.
    for (const auto& job : options.jobs)
        if (job.input == job.output)
            throw CliError (
                ("the output file must not be the input file: " + job.input.getFullPathName ()).toStdString ());
}

// state takes only the setup options and -o FILE, and passes no input list.
void parseState (ArgumentReader& reader, Options& options)
{
    juce::String output;

    const auto option = [&] (const juce::String& arg)
    {
        if (readSetupOption (reader, options))
            return true;

        if (arg != "-o" && arg != "--output")
            return false;

        output = reader.value ();
        return true;
    };

    if (!readArguments (reader, options, Command::state, nullptr, option))
        return;

    if (output.isEmpty ())
        throw CliError ("state needs an output file: -o FILE");

    options.stateOutput = resolvePath (output);
}

// parseSetting gets the organ's parameter table, each parameter's choice labels and value names
// looked up by index, and the command that lists the parameters, for its messages.
ParameterSetting parseParameterSetting (const juce::String& text)
{
    return parseSetting (text,
        { parameterTable, [] (int index) { return choiceLabels (static_cast<ParameterId> (index)); }, "quarbell params",
            [] (int index) { return valueNames (static_cast<ParameterId> (index)); } });
}

// Linear search by exact, case-sensitive name; the index is 0-based.
int findPreset (const juce::String& name)
{
    for (int i = 0; i < numFactoryPresets; ++i)
        if (name == factoryPresetsNames[(size_t) i])
            return i;

    // Only reached when nothing matched; the message offers the closest name if closestName finds
    // one, then lists all the names.
    const auto suggestion = closestName (name, factoryPresetsNames);
    throw CliError (("unknown preset " + inQuotes (name)
        + (suggestion.isNotEmpty () ? "; did you mean " + inQuotes (suggestion) + "?" : juce::String ("."))
        + " The presets are: " + factoryPresetList ())
                        .toStdString ());
}

PresetChoice findOrganPreset (const juce::String& value, const juce::File& userFolder)
{
    PresetChoice choice;
    const auto file = resolvePath (value);
    // The distance from the array's start to the first exact match; with no match it equals the
    // array's length, and isFactory is true only for indexes below numFactoryPresets.
    const int factory = (int) (std::find_if (std::begin (factoryPresetsNames), std::end (factoryPresetsNames),
                                   [&value] (const char* name) { return value == name; })
        - std::begin (factoryPresetsNames));
    const bool isFactory = factory < numFactoryPresets;

    // A name with a slash is a path, never a preset's name.
    const auto ownName = value.endsWithIgnoreCase (userpresets::fileExtension)
        ? value.dropLastCharacters ((int) std::strlen (userpresets::fileExtension))
        : value;
    const auto own = userpresets::isValidName (ownName) ? userFolder.getChildFile (ownName + userpresets::fileExtension)
                                                        : juce::File ();
    const bool isOwn = own != juce::File () && own.existsAsFile ();

    // The value is treated as a path when it is not a factory name and it either names an existing
    // file or ends in the preset extension.
    if (!isFactory && (file.existsAsFile () || value.endsWithIgnoreCase (userpresets::fileExtension)))
    {
        // A missing path falls back to the user folder's file of that name; when neither exists,
        // the missing path is still returned.
        choice.file = !file.existsAsFile () && isOwn ? own : file;
        return choice;
    }

    // A factory name wins over both an existing file and a user preset of the same name; only the
    // clash with a user preset gets a note.
    if (isFactory)
    {
        choice.factoryIndex = factory;

        if (isOwn)
            choice.note = inQuotes (value) + " is a factory preset and one of yours (" + own.getFullPathName ()
                + "): playing the factory one; give your file's path to play yours";

        return choice;
    }

    // A plain name with no factory match plays the user's preset of that name when it exists.
    if (isOwn)
    {
        choice.file = own;
        return choice;
    }

    // Neither: name both kinds, so a typo shows beside what was meant.
    const auto ownFiles = userpresets::list (userFolder);
    std::vector<std::string> ownNames;
    juce::StringArray ownQuoted;

    for (const auto& f : ownFiles)
    {
        ownNames.push_back (f.getFileNameWithoutExtension ().toStdString ());
        ownQuoted.add (inQuotes (f.getFileNameWithoutExtension ()));
    }

    // ownNames is complete before names points into its strings, so those pointers stay valid.
    std::vector<const char*> names (std::begin (factoryPresetsNames), std::end (factoryPresetsNames));

    for (const auto& n : ownNames)
        names.push_back (n.c_str ());

    const auto suggestion = closestName (value, names);
    const auto ownText = ownQuoted.isEmpty ()
        ? "You have no presets of your own in " + userFolder.getFullPathName () + "."
        : "Your presets (in " + userFolder.getFullPathName () + "): " + ownQuoted.joinIntoString (", ") + ".";

    throw CliError (("unknown preset " + inQuotes (value)
        + (suggestion.isNotEmpty () ? "; did you mean " + inQuotes (suggestion) + "?" : juce::String ("."))
        + " The factory presets are: " + factoryPresetList () + ". " + ownText)
                        .toStdString ());
}

OutputTap parseTap (const juce::String& text)
{
    using Tap = OutputTap;
    // Exact, case-sensitive match against the five stage names.
    const std::pair<const char*, Tap> stages[] { { "generator", Tap::generator }, { "scanner", Tap::scanner },
        { "drive", Tap::drive }, { "reverb", Tap::reverb }, { "output", Tap::output } };

    for (const auto& [name, tap] : stages)
        if (text == name)
            return tap;

    throw CliError (("--tap takes generator, scanner, drive, reverb or output, got '" + text + "'").toStdString ());
}

} // namespace quarbell::cli
