#include "OptionParsing.h"

#include "Error.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace quarbell::cli
{

std::optional<double> parseNumber (const juce::String& text)
{
    const std::string s = text.toStdString ();
    double value = 0.0;
    const auto [end, error] = std::from_chars (s.data (), s.data () + s.size (), value);

    if (s.empty () || error != std::errc () || end != s.data () + s.size () || !std::isfinite (value))
        return std::nullopt;

    return value;
}

std::optional<bool> parseBoolean (const juce::String& text)
{
    const auto t = text.toLowerCase ();

    if (t == "on" || t == "true" || t == "1")
        return true;

    if (t == "off" || t == "false" || t == "0")
        return false;

    return std::nullopt;
}

int editDistance (const juce::String& a, const juce::String& b)
{
    const auto x = a.toLowerCase (), y = b.toLowerCase ();
    std::vector<int> row ((size_t) y.length () + 1);

    for (size_t j = 0; j < row.size (); ++j)
        row[j] = (int) j;

    for (int i = 1; i <= x.length (); ++i)
    {
        int diagonal = row[0];
        row[0] = i;

        for (int j = 1; j <= y.length (); ++j)
        {
            const int above = row[(size_t) j];
            const int cost = x[i - 1] == y[j - 1] ? 0 : 1;
            row[(size_t) j] = std::min ({ above + 1, row[(size_t) j - 1] + 1, diagonal + cost });
            diagonal = above;
        }
    }

    return row.back ();
}

int parseIntegerOption (const juce::String& option, const juce::String& text, int minimum, int maximum)
{
    const auto value = parseNumber (text);

    if (!value || *value != std::floor (*value) || *value < minimum || *value > maximum)
        throw CliError ((option + " needs a whole number from " + juce::String (minimum) + " to "
            + juce::String (maximum) + ", got '" + text + "'")
                            .toStdString ());

    return static_cast<int> (*value);
}

double parseSecondsOption (const juce::String& option, const juce::String& text, double maximum)
{
    const auto value = parseNumber (text);

    if (!value || *value < 0.0 || *value > maximum)
        throw CliError (
            (option + " needs seconds from 0 to " + juce::String (maximum) + ", got '" + text + "'").toStdString ());

    return *value;
}

juce::File resolvePath (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory ().getChildFile (path);
}

[[noreturn]] void unexpected (const juce::String& arg)
{
    if (arg.startsWith ("-"))
        throw CliError (("unknown option '" + arg + "'").toStdString ());

    throw CliError (("unexpected argument '" + arg + "'").toStdString ());
}

ParameterSetting parseSetting (const juce::String& text, const SettingTable& table)
{
    const int equals = text.indexOfChar ('=');

    if (equals <= 0)
        throw CliError (("--set needs ID=VALUE, got '" + text + "'").toStdString ());

    const auto id = text.substring (0, equals);
    const auto valueText = text.substring (equals + 1);
    int index = 0;

    while (index < table.count && !sameText (table.entries[index].id, id.toRawUTF8 ()))
        ++index;

    if (index == table.count)
    {
        std::vector<const char*> ids;

        for (int i = 0; i < table.count; ++i)
            ids.push_back (table.entries[i].id);

        const auto suggestion = closestName (id, ids);
        throw CliError (("unknown parameter '" + id + "'"
            + (suggestion.isNotEmpty () ? "; did you mean '" + suggestion + "'?" : juce::String ()) + " ('"
            + table.listCommand + "' lists them)")
                            .toStdString ());
    }

    const auto* info = &table.entries[index];
    const auto invalid = [&] (const juce::String& expected)
    { return CliError (("parameter " + id + " needs " + expected + ", got '" + valueText + "'").toStdString ()); };

    const auto range = juce::String (info->minimum) + " to " + juce::String (info->maximum);

    if (info->kind == ParameterKind::toggle)
    {
        const auto on = parseBoolean (valueText);

        if (!on)
            throw invalid ("on/off/true/false/1/0");

        return { id, *on ? 1.0f : 0.0f };
    }

    if (info->kind == ParameterKind::choice)
    {
        // A label (any case) or its index.
        const auto labels = table.labels (index);
        juce::StringArray names;

        for (int k = 0; k < labels.count; ++k)
        {
            names.add (labels.labels[k]);

            if (valueText.trim ().equalsIgnoreCase (labels.labels[k]) || valueText.trim () == juce::String (k))
                return { id, (float) k };
        }

        throw invalid (names.joinIntoString ("/").toLowerCase ());
    }

    const auto names = table.valueNames != nullptr ? table.valueNames (index) : ChoiceLabels {};
    const auto plain = [] (const juce::String& t) { return t.trim ().removeCharacters ("-").toLowerCase (); };

    for (int k = 0; k < names.count; ++k)
        if (plain (valueText) == plain (names.labels[k]))
            return { id, info->minimum + (float) k };

    const auto value = parseNumber (valueText);

    if (!value && names.count > 0)
    {
        juce::StringArray list;

        for (int k = 0; k < names.count; ++k)
            list.add (names.labels[k]);

        throw invalid ("a whole number from " + range + " or " + list.joinIntoString ("/"));
    }

    if (!value)
        throw invalid ("a number");

    if (info->kind == ParameterKind::integer && *value != std::floor (*value))
        throw invalid ("a whole number");

    // The table holds float limits: compare in float so "0.95" is inside 0.95f.
    const auto asFloat = static_cast<float> (*value);

    if (asFloat < info->minimum || asFloat > info->maximum)
        throw invalid ("a value from " + range);

    return { id, asFloat };
}

} // namespace quarbell::cli
