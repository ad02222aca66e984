#include "OptionParsing.h"

#include "Error.h"

#include <Parameters.h>
#include <UserPresets.h>
#include <presets/FactoryPresets.h>

#include <algorithm>

#include <optional>
#include <vector>

namespace quarbell::cli
{

namespace
{
// The options that set the organ up, shared by render and state.
bool readSetupOption (ArgumentReader& reader, OrganSetup& setup)
{
    const auto& arg = reader.arg ();

    if (arg == "--set")
        setup.parameters.push_back (parseParameterSetting (reader.value ()));
    else if (arg == "--preset")
    {
        // A factory preset by name, else a preset file of the player's own.
        const auto value = reader.value ();
        const auto file = resolvePath (value);
        const bool factory = std::any_of (std::begin (factoryPresetsNames), std::end (factoryPresetsNames),
            [&value] (const char* name) { return value == name; });

        if (!factory && (file.existsAsFile () || value.endsWithIgnoreCase (userpresets::fileExtension)))
            setup.presetFile = file;
        else
            setup.presetIndex = findPreset (value);
    }
    else if (arg == "--state")
        setup.stateFile = resolvePath (reader.value ());
    else if (arg == "--map")
        setup.controllerMap = reader.value ();
    else
        return false;

    return true;
}

} // namespace

void parseRender (ArgumentReader& reader, Options& options)
{
    juce::StringArray inputs;
    juce::String output, folder;
    std::optional<AudioFileType> formatName;
    int bits = 0;

    const auto option = [&] (const juce::String& arg)
    {
        if (readSetupOption (reader, options.render.setup))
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

    if (output.isNotEmpty () && folder.isNotEmpty ())
        throw CliError ("give either -o FILE or -d FOLDER, not both");

    if (output.isEmpty () && folder.isEmpty ())
        throw CliError ("render needs an output file: -o OUT.wav (or -d FOLDER for several inputs)");

    if (output.isNotEmpty ())
    {
        if (inputs.size () > 1)
            throw CliError ("-o takes one input; use -d FOLDER to render several files");

        if (formatName)
            throw CliError ("--format goes with -d; with -o the file's extension names the format");

        const auto target = resolvePath (output);
        options.format = makeOutputFormat (audioFileTypeOf (target), bits);
        options.jobs.push_back ({ resolvePath (inputs[0]), target });
    }
    else
    {
        options.format = makeOutputFormat (formatName.value_or (AudioFileType::wav), bits);
        options.createOutputFolder = true;
        const auto dir = resolvePath (folder);

        for (const auto& name : inputs)
        {
            const auto input = resolvePath (name);
            const auto target
                = dir.getChildFile (input.getFileNameWithoutExtension () + fileExtension (options.format.type));

            for (const auto& job : options.jobs)
                if (job.output == target)
                    throw CliError ((job.input.getFullPathName () + " and " + input.getFullPathName ()
                        + " would both write " + target.getFullPathName ())
                                        .toStdString ());

            options.jobs.push_back ({ input, target });
        }
    }

    for (const auto& job : options.jobs)
        if (job.input == job.output)
            throw CliError (
                ("the output file must not be the input file: " + job.input.getFullPathName ()).toStdString ());
}

void parseState (ArgumentReader& reader, Options& options)
{
    juce::String output;

    const auto option = [&] (const juce::String& arg)
    {
        if (readSetupOption (reader, options.render.setup))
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

ParameterSetting parseParameterSetting (const juce::String& text)
{
    return parseSetting (text,
        { parameterTable, [] (int index) { return choiceLabels (static_cast<ParameterId> (index)); },
            "quarbell params" });
}

int findPreset (const juce::String& name)
{
    for (int i = 0; i < numFactoryPresets; ++i)
        if (name == factoryPresetsNames[(size_t) i])
            return i;

    juce::StringArray names;

    // Double quotes: one name holds an apostrophe.
    const auto inQuotes = [] (const juce::String& s) { return "\"" + s + "\""; };

    for (const char* preset : factoryPresetsNames)
        names.add (inQuotes (preset));

    const auto suggestion = closestName (name, factoryPresetsNames);
    throw CliError (("unknown preset " + inQuotes (name)
        + (suggestion.isNotEmpty () ? "; did you mean " + inQuotes (suggestion) + "?" : juce::String ())
        + " The presets are: " + names.joinIntoString (", "))
                        .toStdString ());
}

OutputTap parseTap (const juce::String& text)
{
    using Tap = OutputTap;
    const std::pair<const char*, Tap> stages[] { { "generator", Tap::generator }, { "scanner", Tap::scanner },
        { "drive", Tap::drive }, { "reverb", Tap::reverb }, { "output", Tap::output } };

    for (const auto& [name, tap] : stages)
        if (text == name)
            return tap;

    throw CliError (("--tap takes generator, scanner, drive, reverb or output, got '" + text + "'").toStdString ());
}

} // namespace quarbell::cli
