#include "Options.h"

#include <Parameters.h>
#include <effect/CabinetParameters.h>
#include <midi/ControllerMapFile.h>
#include <presets/FactoryPresets.h>

#include <vector>

namespace quarbell::cli
{

juce::String presetListText ()
{
    juce::String text;

    for (int i = 0; i < numFactoryPresets; ++i)
        text << juce::String (i + 1).paddedLeft (' ', 2) << "  " << factoryPresetsNames[(size_t) i] << '\n';

    return text;
}

namespace
{
template <typename Table, typename Labels> juce::String tableText (const Table& table, Labels labelsOf)
{
    struct Row
    {
        juce::String cells[5];
    };

    std::vector<Row> rows { { { "#", "ID", "name", "range", "default" } } };

    const auto number = [] (float v) { return juce::String (v); };

    for (size_t i = 0; i < table.size (); ++i)
    {
        const auto& info = table[i];
        const bool toggle = info.kind == ParameterKind::toggle;
        const auto labels = labelsOf (i);
        juce::StringArray names;

        for (int k = 0; k < labels.count; ++k)
            names.add (juce::String (labels.labels[k]).toLowerCase ());

        auto range = toggle ? juce::String ("off/on")
                            : number (info.minimum) + " to " + number (info.maximum)
                + (info.kind == ParameterKind::integer ? " (whole)" : "");
        auto value = toggle ? juce::String (info.defaultValue >= 0.5f ? "on" : "off") : number (info.defaultValue);

        if (labels.count > 0)
        {
            range = names.joinIntoString ("/");
            value = names[(int) info.defaultValue];
        }

        rows.push_back ({ { juce::String (i), info.id, juce::String ("\"") + info.name + "\"", range, value } });
    }

    int widths[5] {};

    for (const auto& row : rows)
        for (int c = 0; c < 5; ++c)
            widths[c] = std::max (widths[c], row.cells[c].length ());

    juce::String text;

    for (const auto& row : rows)
    {
        juce::String line = row.cells[0].paddedLeft (' ', widths[0]);

        for (int c = 1; c < 5; ++c)
            line << "  " << row.cells[c].paddedRight (' ', c == 4 ? 0 : widths[c]);

        text << line.trimEnd () << '\n';
    }

    return text;
}

} // namespace

juce::String parameterTableText ()
{
    juce::String named;

    for (size_t i = 0; i < parameterTable.size (); ++i)
    {
        const auto id = static_cast<ParameterId> (i);
        const auto names = valueNames (id);
        juce::StringArray values;

        for (int k = 0; k < names.count; ++k)
            values.add (juce::String (parameterInfo (id).minimum + (float) k) + " " + names.labels[k]);

        if (names.count > 0)
            named << parameterInfo (id).id << ": " << values.joinIntoString (", ")
                  << " (--set takes the number or the name)\n";
    }

    return tableText (parameterTable, [] (size_t i) { return choiceLabels (static_cast<ParameterId> (i)); })
        + "\nDrawbars: 0 is pulled fully out (loudest), 8 pushed in (silent).\n" + named;
}

juce::String cabinetParameterTableText ()
{
    return tableText (
        effect::cabinetParameterTable, [] (size_t i) { return effect::choiceLabels (static_cast<effect::Id> (i)); });
}

juce::String profileListText ()
{
    juce::String text;

    for (int i = 0; i < numControllerProfiles (); ++i)
    {
        const auto& profile = controllerProfile (i);
        text << juce::String (profile.fileName).upToLastOccurrenceOf (".", false, false).paddedRight (' ', 22) << "  "
             << profile.name << '\n';
    }

    return text;
}

} // namespace quarbell::cli
