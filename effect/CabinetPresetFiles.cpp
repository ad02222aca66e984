// The cabinet's factory presets as host preset files (PresetFileWriter.h):
//
//   quarbell_cabinet_preset_files lv2 "Quarbell Cabinet.lv2"
//   quarbell_cabinet_preset_files vst3 FOLDER MANUFACTURER_CODE PLUGIN_CODE
//
// Each preset carries the state the plug-in saves, without the pedal's mode
// and the controller map, so a host's preset keeps the player's.

#include <PresetFileWriter.h>
#include <effect/CabinetPresets.h>
#include <effect/CabinetState.h>

int main (int argc, char* argv[])
{
    using namespace quarbell::effect;

    quarbell::presetfiles::PluginPresets presets { "quarbell_cabinet_preset_files", "BUNDLE", "Quarbell Cabinet",
        "Fx|Modulation", "state text", {},
        [] (int index)
        {
            const auto text = presetStateText (index);
            return juce::MemoryBlock (text.data (), text.size ());
        } };

    for (const auto& preset : cabinetPresets)
        presets.names.add (preset.name);

    return quarbell::presetfiles::run (argc, argv, presets);
}
