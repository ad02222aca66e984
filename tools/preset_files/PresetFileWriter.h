#pragma once

// Writes a plug-in's factory presets as the files hosts list in their own
// preset browsers, for the organ's and the cabinet's preset tools:
//
//   TOOL lv2 BUNDLE
//       one Turtle file per preset in the bundle, declared in its manifest.ttl
//       (a manifest that declares them already is left alone)
//   TOOL vst3 FOLDER MANUFACTURER_CODE PLUGIN_CODE
//       "NAME.vstpreset" per preset in FOLDER
//
// Each preset carries the state the plug-in's own state call reads.

#include <juce_core/juce_core.h>

#include <functional>

namespace quarbell::presetfiles
{

struct PluginPresets
{
    const char* tool; // the command's name, for its messages and the manifest's marker
    const char* bundleName; // the usage line's example bundle
    const char* pluginName; // as the VST3 preset's info names the plug-in
    const char* category; // the VST3 category, "Instrument|Synth"
    const char* stateDescription; // what the LV2 state property holds, "settings blob"
    juce::StringArray names;
    std::function<juce::MemoryBlock (int index)> state;
};

// The tool's main: the arguments as given to main. Returns its exit status.
int run (int argc, char* argv[], const PluginPresets& presets);

} // namespace quarbell::presetfiles
