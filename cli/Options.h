#pragma once

#include "AudioFormats.h"

#include <Constants.h>
#include <Organ.h>

#include <juce_core/juce_core.h>

#include <vector>

namespace quarbell::cli
{

// One --set ID=VALUE, with VALUE already checked against the parameter's range.
struct ParameterSetting
{
    juce::String id;
    float value = 0.0f;
};

// How the organ is set up before the first block, applied in this order:
// a saved settings blob, a factory preset or a preset file, a controller map,
// then the single settings.
struct OrganSetup
{
    juce::File stateFile; // none when it is the default File
    juce::String controllerMap; // a .quarbellmap file or a shipped profile; empty for none
    int presetIndex = -1; // 0-based into the factory presets, or -1
    juce::File presetFile; // a player's .quarbellpreset file, or none
    std::vector<ParameterSetting> parameters;
};

struct RenderSettings
{
    int sampleRate = 48000;
    int blockSize = 512;
    double tailSeconds = 2.5;
    OutputTap tap = OutputTap::output;
    OrganSetup setup;
};

// How the cabinet effect is set up: a factory preset, then the single
// settings (IDs of the effect's own parameters).
struct CabinetSetup
{
    int presetIndex = -1; // into the effect's presets, or -1
    std::vector<ParameterSetting> parameters;
};

// One MIDI file (or, for cabinet, one audio file) and the audio file it renders into.
struct RenderJob
{
    juce::File input;
    juce::File output;
};

enum class Command
{
    render,
    state,
    filters,
    presets,
    params,
    maps,
    cabinet,
    help,
    version
};

struct Options
{
    Command command = Command::render;
    Command helpTopic = Command::help; // with Command::help: the command asked about, or help itself

    std::vector<RenderJob> jobs;
    OutputFormat format;
    RenderSettings render;
    bool quiet = false;
    bool createOutputFolder = false; // -d makes its folder; -o needs an existing one
    juce::StringArray notes; // said on stderr before the command runs, unless quiet

    juce::File stateOutput; // quarbell state -o
    int filterRate = 48000; // quarbell filters --rate
    CabinetSetup cabinet; // quarbell cabinet
};

constexpr int maxBlockSize = 8192;
constexpr double maxTailSeconds = 60.0;

// Parses the arguments after the program name. Relative paths resolve against
// the working directory. Throws CliError.
Options parseArguments (const juce::StringArray& args);

// Parses "ID=VALUE" for a parameter of quarbell::parameterTable. Toggles take
// on/off/true/false/1/0. Throws CliError.
ParameterSetting parseParameterSetting (const juce::String& text);

// Index of a factory preset by its exact name. Throws CliError listing the names.
int findPreset (const juce::String& name);

// What --preset NAME|FILE names.
struct PresetChoice
{
    int factoryIndex = -1; // into the factory presets, or -1
    juce::File file; // a preset file, or none
    juce::String note; // what the user should know about the choice, or empty
};

// A path to an existing file, or one ending in .quarbellpreset, is that file.
// Otherwise the factory preset of that exact name, else the player's preset
// NAME.quarbellpreset in userFolder; a name that is both plays the factory
// one, with a note saying so. Throws CliError listing both kinds of preset.
PresetChoice findOrganPreset (const juce::String& value, const juce::File& userFolder);

// Parses a stage name for --tap: generator, scanner, drive, reverb or output.
// Throws CliError.
OutputTap parseTap (const juce::String& text);

// Parses "ID=VALUE" for a parameter of the cabinet effect, as
// parseParameterSetting does for the organ's. Throws CliError.
ParameterSetting parseCabinetSetting (const juce::String& text);

// Index of a cabinet preset by its exact name. Throws CliError listing the names.
int findCabinetPresetIndex (const juce::String& name);

juce::String usageText (Command topic = Command::help);
juce::String filterFormatText (); // how `quarbell filters` lays out its output
juce::String presetListText ();
juce::String profileListText ();
juce::String parameterTableText ();
juce::String cabinetParameterTableText (); // the effect's parameters, for cabinet --help

} // namespace quarbell::cli
