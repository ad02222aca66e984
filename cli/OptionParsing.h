#pragma once

// What the commands' option parsers share: numbers and switches read whole,
// typo suggestions, paths, and the walk over the arguments.

#include "AudioFormats.h"
#include "Error.h"
#include "Options.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace quarbell::cli
{

// Whole-string number parse; juce::String::getDoubleValue would take "4x" as 4.
std::optional<double> parseNumber (const juce::String& text);

// on/off/true/false/1/0.
std::optional<bool> parseBoolean (const juce::String& text);

// Edit distance ignoring letter case, so "fastleslie" is one step from nothing.
int editDistance (const juce::String& a, const juce::String& b);

// The candidate nearest to text, if it is near enough to be a typo of it.
template <typename Names> juce::String closestName (const juce::String& text, const Names& names)
{
    juce::String best;
    int bestDistance = std::numeric_limits<int>::max ();

    for (const char* name : names)
    {
        const int d = editDistance (text, name);

        if (d < bestDistance)
        {
            best = name;
            bestDistance = d;
        }
    }

    const int allowed = std::max (2, std::min (text.length (), best.length ()) / 3);
    return bestDistance <= allowed ? best : juce::String ();
}

int parseIntegerOption (const juce::String& option, const juce::String& text, int minimum, int maximum);
double parseSecondsOption (const juce::String& option, const juce::String& text, double maximum);

juce::File resolvePath (const juce::String& path);

// Walks the arguments after the command word, handing out option values.
class ArgumentReader
{
public:
    ArgumentReader (const juce::StringArray& a)
        : args (a)
    {
    }

    bool next ()
    {
        if (++index >= args.size ())
            return false;

        current = args[index];
        return true;
    }

    const juce::String& arg () const { return current; }

    juce::String value ()
    {
        if (index + 1 >= args.size ())
            throw CliError ((current + " needs a value").toStdString ());

        return args[++index];
    }

private:
    const juce::StringArray& args;
    int index = 0;
    juce::String current;
};

[[noreturn]] void unexpected (const juce::String& arg);

// The walk every command's parser makes: each argument goes first to
// readOption, which returns whether it took it; then -h/--help asks for the
// topic's help and ends the walk (false is returned); then a word without a
// dash is an input where inputs are taken; anything else is refused.
template <typename ReadOption>
bool readArguments (
    ArgumentReader& reader, Options& options, Command topic, juce::StringArray* inputs, ReadOption&& readOption)
{
    while (reader.next ())
    {
        const auto& arg = reader.arg ();

        if (readOption (arg))
            continue;

        if (arg == "--help" || arg == "-h")
        {
            options.command = Command::help;
            options.helpTopic = topic;
            return false;
        }

        if (inputs == nullptr || arg.startsWith ("-"))
            unexpected (arg);

        inputs->add (arg);
    }

    return true;
}

// A table of parameters (the organ's or the effect's) as --set reads it: the
// entries, each choice's labels by index, and the command that lists the IDs
// for the errors ("quarbell params").
struct SettingTable
{
    template <std::size_t N>
    SettingTable (const std::array<ParameterInfo, N>& table, ChoiceLabels (*labelsOf) (int index), const char* list,
        ChoiceLabels (*namesOf) (int index) = nullptr)
        : entries (table.data ())
        , count ((int) N)
        , labels (labelsOf)
        , valueNames (namesOf)
        , listCommand (list)
    {
    }

    const ParameterInfo* entries;
    int count;
    ChoiceLabels (*labels) (int index);
    ChoiceLabels (*valueNames) (int index); // names whole numbers also go by, or null
    const char* listCommand;
};

// "ID=VALUE" for a parameter of the table. Toggles take on/off/true/false/1/0,
// choices a label or its index, whole numbers with names (vcMode) a name in
// any case, its hyphen optional. Throws CliError naming the closest ID to a
// mistyped one.
ParameterSetting parseSetting (const juce::String& text, const SettingTable& table);

// The parsers of the commands with options of their own; each fills options
// from the arguments after the command word.
void parseRender (ArgumentReader& reader, Options& options);
void parseState (ArgumentReader& reader, Options& options);
void parseCabinet (ArgumentReader& reader, Options& options);

} // namespace quarbell::cli
