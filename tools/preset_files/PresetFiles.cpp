// The organ's factory presets as host preset files (PresetFileWriter.h):
//
//   quarbell_preset_files lv2 Quarbell.lv2
//   quarbell_preset_files vst3 FOLDER MANUFACTURER_CODE PLUGIN_CODE
//
// Each preset carries the settings blob the plug-in saves as its state, so a
// host restores it through the plug-in's own state call. The blob names only
// the parameters applying a preset writes, so like the editor's preset menu a
// host's preset keeps the player's split keyboard switch as it is (a missing
// attribute leaves its parameter alone).

#include "PresetFileWriter.h"

#include <SettingsBlob.h>
#include <presets/FactoryPresets.h>

#include <string>

namespace
{
// The settings blob: "VC2!", the text length, the XML text, a zero byte.
juce::MemoryBlock presetBlob (int index)
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
        + quarbell::factoryPresetElementText (index, quarbell::PresetAttributes::applied);

    juce::MemoryOutputStream out;
    out.writeInt (0x21324356); // "VC2!", little-endian like the rest
    out.writeInt ((int) text.size ());
    out.write (text.data (), text.size ());
    out.writeByte (0);
    return out.getMemoryBlock ();
}
} // namespace

int main (int argc, char* argv[])
{
    quarbell::presetfiles::PluginPresets presets { "quarbell_preset_files", "Quarbell.lv2", "Quarbell",
        "Instrument|Synth", "settings blob", {}, presetBlob };

    for (const char* name : quarbell::factoryPresetsNames)
        presets.names.add (name);

    return quarbell::presetfiles::run (argc, argv, presets);
}
