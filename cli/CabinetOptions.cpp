#include "OptionParsing.h"

#include "Error.h"

#include <effect/CabinetParameters.h>
#include <effect/CabinetPresets.h>

#include <vector>

namespace quarbell::cli
{

ParameterSetting parseCabinetSetting (const juce::String& text)
{
    return parseSetting (text,
        { effect::cabinetParameterTable,
            [] (int index) { return effect::choiceLabels (static_cast<effect::Id> (index)); },
            "quarbell cabinet --help" });
}

int findCabinetPresetIndex (const juce::String& name)
{
    const int index = effect::findCabinetPreset (name.toRawUTF8 ());

    if (index >= 0)
        return index;

    std::vector<const char*> names;
    juce::StringArray quoted;

    for (const auto& preset : effect::cabinetPresets)
    {
        names.push_back (preset.name);
        quoted.add ("\"" + juce::String (preset.name) + "\"");
    }

    const auto suggestion = closestName (name, names);
    throw CliError (("unknown cabinet preset \"" + name + "\""
        + (suggestion.isNotEmpty () ? "; did you mean \"" + suggestion + "\"?" : juce::String ())
        + " The presets are: " + quoted.joinIntoString (", "))
                        .toStdString ());
}

void parseCabinet (ArgumentReader& reader, Options& options)
{
    juce::StringArray inputs;
    juce::String output;
    int bits = 0;

    const auto option = [&] (const juce::String& arg)
    {
        if (arg == "--set")
            options.cabinet.parameters.push_back (parseCabinetSetting (reader.value ()));
        else if (arg == "--preset")
            options.cabinet.presetIndex = findCabinetPresetIndex (reader.value ());
        else if (arg == "-o" || arg == "--output")
            output = reader.value ();
        else if (arg == "--bits")
            bits = parseBits (reader.value ());
        else if (arg == "-q" || arg == "--quiet")
            options.quiet = true;
        else
            return false;

        return true;
    };

    if (!readArguments (reader, options, Command::cabinet, &inputs, option))
        return;

    if (inputs.isEmpty ())
        throw CliError ("cabinet needs an input audio file");

    if (inputs.size () > 1)
        throw CliError ("cabinet takes one input audio file, got " + std::to_string (inputs.size ()));

    if (output.isEmpty ())
        throw CliError ("cabinet needs an output file: -o OUT.wav");

    const auto target = resolvePath (output);
    options.format = makeOutputFormat (audioFileTypeOf (target), bits);
    options.jobs.push_back ({ resolvePath (inputs[0]), target });

    if (options.jobs[0].input == target)
        throw CliError (("the output file must not be the input file: " + target.getFullPathName ()).toStdString ());
}

} // namespace quarbell::cli
