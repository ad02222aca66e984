/*
 * Turns the arguments after the program name into an Options value: the first word picks the
 * command, and the rest go to that command's parser, which reads them through an ArgumentReader
 * built over the same list. "help NAME" and "NAME help" are resolved here into the help command
 * with helpTopic set to NAME; a --help among a command's own arguments is left to that command's
 * parser. Any bad word ends parsing with a thrown CliError.
 */
#include "Options.h"

#include "Error.h"
#include "OptionParsing.h"

#include <optional>
#include <utility>

namespace quarbell::cli
{

namespace
{
// --help stops reading at once, so words after it are never checked.
void parseFilters (ArgumentReader& reader, Options& options)
{
    while (reader.next ())
    {
        const auto& arg = reader.arg ();

        if (arg == "--rate")
            options.filterRate = parseIntegerOption (arg, reader.value (), minSampleRate, maxSampleRate);
        else if (arg == "--help" || arg == "-h")
        {
            options.command = Command::help;
            options.helpTopic = Command::filters;
            return;
        }
        else
            unexpected (arg);
    }
}

void parseNoArguments (ArgumentReader& reader, Options& options)
{
    while (reader.next ())
    {
        if (reader.arg () == "--help" || reader.arg () == "-h")
        {
            // The topic is taken before command is overwritten; in the other order it would always
            // be help.
            options.helpTopic = options.command;
            options.command = Command::help;
            return;
        }

        unexpected (reader.arg ());
    }
}

// The command a word names, if any.
std::optional<Command> commandNamed (const juce::String& word)
{
    // version is not listed, so "help --version" is reported as an unknown command.
    const std::pair<const char*, Command> commands[] { { "render", Command::render }, { "state", Command::state },
        { "cabinet", Command::cabinet }, { "filters", Command::filters }, { "presets", Command::presets },
        { "params", Command::params }, { "maps", Command::maps }, { "help", Command::help } };

    for (const auto& [name, command] : commands)
        if (word == name)
            return command;

    return std::nullopt;
}

[[noreturn]] void unknownCommand (const juce::String& word)
{
    throw CliError (("unknown command '" + word + "' (try 'quarbell --help')").toStdString ());
}
} // namespace

Options parseArguments (const juce::StringArray& args)
{
    Options options;

    if (args.isEmpty ())
        throw CliError ("no command given (try 'quarbell --help')");

    const auto& first = args[0];
    ArgumentReader reader (args);

    if (first == "--help" || first == "-h" || first == "help")
    {
        // "help render" as "render --help".
        options.command = Command::help;

        // With more than one word after help, the third is rejected.
        if (args.size () > 2)
            unexpected (args[2]);

        if (args.size () == 2)
        {
            const auto topic = commandNamed (args[1]);

            if (!topic)
                unknownCommand (args[1]);

            options.helpTopic = *topic;
        }

        return options;
    }

    // "render help" too, when nothing else follows.
    if (args.size () == 2 && args[1] == "help" && commandNamed (first))
    {
        options.command = Command::help;
        options.helpTopic = *commandNamed (first);
        return options;
    }

    if (first == "--version")
    {
        options.command = Command::version;
        return options;
    }

    // render sets no command here because Options starts at Command::render.
    if (first == "render")
        parseRender (reader, options);
    else if (first == "state")
    {
        options.command = Command::state;
        parseState (reader, options);
    }
    else if (first == "cabinet")
    {
        options.command = Command::cabinet;
        parseCabinet (reader, options);
    }
    else if (first == "filters")
    {
        options.command = Command::filters;
        parseFilters (reader, options);
    }
    else if (first == "presets" || first == "params" || first == "maps")
    {
        // Only these three words reach this arm, so the last choice means maps.
        options.command = first == "presets" ? Command::presets : first == "params" ? Command::params : Command::maps;
        parseNoArguments (reader, options);
    }
    else
        unknownCommand (first);

    return options;
}

} // namespace quarbell::cli
