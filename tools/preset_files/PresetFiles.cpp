// Writes the factory presets as the files hosts list in their own preset
// browsers:
//
//   quarbell_preset_files lv2 Quarbell.lv2
//       one Turtle file per preset in the bundle, declared in its manifest.ttl
//       (a manifest that declares them already is left alone)
//   quarbell_preset_files vst3 FOLDER MANUFACTURER_CODE PLUGIN_CODE
//       "NAME.vstpreset" per preset in FOLDER
//
// Each preset carries the settings blob the plug-in saves as its state, so a
// host restores it through the plug-in's own state call. The blob names only
// the parameters applying a preset writes, so like the editor's preset menu a
// host's preset keeps the player's split keyboard switch as it is (a missing
// attribute leaves its parameter alone).

#include <SettingsBlob.h>
#include <presets/FactoryPresets.h>

#include <juce_core/juce_core.h>

#include <cstdint>
#include <iostream>
#include <string>

namespace
{
[[noreturn]] void fail (const juce::String& message)
{
    std::cerr << "quarbell_preset_files: " << message << std::endl;
    std::exit (1);
}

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

// "Wendle's sound of coaster" -> "wendles-sound-of-coaster"
juce::String slug (const juce::String& name)
{
    juce::String s;

    for (auto c : name.removeCharacters ("'").toLowerCase ())
        s << (juce::CharacterFunctions::isLetterOrDigit (c) ? juce::String::charToString (c) : juce::String ("-"));

    while (s.contains ("--"))
        s = s.replace ("--", "-");

    return s.trimCharactersAtStart ("-").trimCharactersAtEnd ("-");
}

juce::String turtleString (const juce::String& s)
{
    return "\"" + s.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

void writeFile (const juce::File& file, const juce::MemoryBlock& data)
{
    if (!file.replaceWithData (data.getData (), data.getSize ()))
        fail ("cannot write " + file.getFullPathName ());
}

void writeFile (const juce::File& file, const juce::String& text)
{
    writeFile (file, juce::MemoryBlock (text.toRawUTF8 (), text.getNumBytesAsUTF8 ()));
}

//==============================================================================
// LV2: JUCE's wrapper restores a preset whose state holds its state key, the
// plug-in URI + ":StateString", as an atom:String (a plain literal) with the
// blob in JUCE's own base-64 form.
constexpr const char* manifestMarker = "# Factory presets, written by quarbell_preset_files";

juce::String pluginUri (const juce::String& manifest)
{
    // JUCE writes "<URI>\n\ta lv2:Plugin ;"
    const auto at = manifest.indexOf ("\n\ta lv2:Plugin ;");
    const auto open = manifest.substring (0, at).lastIndexOfChar ('<');

    if (at < 0 || open < 0)
        fail ("no plug-in in manifest.ttl");

    return manifest.substring (open + 1, at).upToFirstOccurrenceOf (">", false, false);
}

void writeLv2 (const juce::File& bundle)
{
    const auto manifestFile = bundle.getChildFile ("manifest.ttl");
    auto manifest = manifestFile.loadFileAsString ();

    if (manifest.isEmpty ())
        fail ("cannot read " + manifestFile.getFullPathName ());

    const auto uri = pluginUri (manifest);
    const auto stateKey = uri + ":StateString";
    juce::String declarations;
    declarations << "\n" << manifestMarker << "\n";

    for (int k = 0; k < quarbell::numFactoryPresets; ++k)
    {
        const juce::String name = quarbell::factoryPresetsNames[(size_t) k];
        const auto presetUri = uri + "/presets/" + slug (name);
        const auto fileName = "preset-" + slug (name) + ".ttl";

        juce::String ttl;
        ttl << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
               "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
               "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
               "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
               "\n"
            << "<" << presetUri << ">\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo <" << uri << "> ;\n"
            << "\trdfs:label " << turtleString (name) << " ;\n"
            << "\tstate:state [\n"
            << "\t\t<" << stateKey << "> " << turtleString (presetBlob (k).toBase64Encoding ()) << "\n"
            << "\t] .\n";
        writeFile (bundle.getChildFile (fileName), ttl);

        declarations << "\n<" << presetUri << ">\n"
                     << "\ta pset:Preset ;\n"
                     << "\tlv2:appliesTo <" << uri << "> ;\n"
                     << "\trdfs:label " << turtleString (name) << " ;\n"
                     << "\trdfs:seeAlso <" << fileName << "> .\n";
    }

    // The validator wants every property described; hosts need none of this.
    declarations << "\n<" << stateKey << ">\n"
                 << "\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;\n"
                 << "\trdfs:label \"State\" ;\n"
                 << "\trdfs:comment \"The plug-in's settings blob in JUCE's base-64 form.\" ;\n"
                 << "\trdfs:range <http://lv2plug.in/ns/ext/atom#String> .\n";

    if (!manifest.contains (manifestMarker))
        writeFile (manifestFile, manifest.trimEnd () + "\n" + declarations);
}

//==============================================================================
// VST3: a preset file holds a header with the processor's class ID, the
// component state chunk (what the plug-in's getState writes: JUCE's VST3
// wrapper writes the blob as it is), an info chunk, and the chunk list.
juce::String fourCharHex (const juce::String& code)
{
    if (code.length () != 4)
        fail ("a four-character code was expected, got '" + code + "'");

    return juce::String::toHexString (code.toRawUTF8 (), 4, 0).toUpperCase ();
}

// JUCE's wrapper declares the component's class ID as the four words
// 0xABCDEF01, 0x9182FAEB, manufacturer code, plug-in code; a preset names it
// as 32 hexadecimal digits of its 16 bytes (words big-endian off Windows).
juce::String componentClassId (const juce::String& manufacturerCode, const juce::String& pluginCode)
{
    return "ABCDEF019182FAEB" + fourCharHex (manufacturerCode) + fourCharHex (pluginCode);
}

juce::MemoryBlock vstPreset (
    const juce::String& classId, const juce::MemoryBlock& componentState, const juce::String& name)
{
    juce::String info;
    info << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<MetaInfo>\n"
            "\t<Attr id=\"MediaType\" value=\"VstPreset\" type=\"string\" flags=\"writeProtected\"/>\n"
            "\t<Attr id=\"PlugInName\" value=\"Quarbell\" type=\"string\" flags=\"writeProtected\"/>\n"
            "\t<Attr id=\"PlugInCategory\" value=\"Instrument|Synth\" type=\"string\" flags=\"writeProtected\"/>\n"
            "\t<Attr id=\"MediaName\" value=\""
         << name.replace ("&", "&amp;").replace ("\"", "&quot;").replace ("'", "&apos;")
         << "\" type=\"string\" flags=\"writeProtected\"/>\n"
            "</MetaInfo>\n";

    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1); // format version
    out.write (classId.toRawUTF8 (), 32);
    const auto listOffsetAt = out.getPosition ();
    out.writeInt64 (0); // chunk list offset, filled in below

    struct Chunk
    {
        const char* id;
        juce::int64 offset, size;
    };

    const Chunk component { "Comp", out.getPosition (), (juce::int64) componentState.getSize () };
    out.write (componentState.getData (), componentState.getSize ());
    const Chunk meta { "Info", out.getPosition (), (juce::int64) info.getNumBytesAsUTF8 () };
    out.write (info.toRawUTF8 (), info.getNumBytesAsUTF8 ());

    const auto listOffset = out.getPosition ();
    out.write ("List", 4);
    out.writeInt (2);

    for (const auto& chunk : { component, meta })
    {
        out.write (chunk.id, 4);
        out.writeInt64 (chunk.offset);
        out.writeInt64 (chunk.size);
    }

    out.setPosition (listOffsetAt);
    out.writeInt64 (listOffset);
    return out.getMemoryBlock ();
}

void writeVst3 (const juce::File& folder, const juce::String& manufacturerCode, const juce::String& pluginCode)
{
    if (!folder.createDirectory ())
        fail ("cannot create " + folder.getFullPathName ());

    const auto classId = componentClassId (manufacturerCode, pluginCode);

    for (int k = 0; k < quarbell::numFactoryPresets; ++k)
    {
        const juce::String name = quarbell::factoryPresetsNames[(size_t) k];
        writeFile (folder.getChildFile (name + ".vstpreset"), vstPreset (classId, presetBlob (k), name));
    }
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::String format = argc > 1 ? argv[1] : "";
    const auto path = [&] (int i) { return juce::File::getCurrentWorkingDirectory ().getChildFile (argv[i]); };

    if (format == "lv2" && argc == 3)
        writeLv2 (path (2));
    else if (format == "vst3" && argc == 5)
        writeVst3 (path (2), argv[3], argv[4]);
    else
    {
        std::cerr << "usage: quarbell_preset_files lv2 Quarbell.lv2\n"
                     "       quarbell_preset_files vst3 FOLDER MANUFACTURER_CODE PLUGIN_CODE"
                  << std::endl;
        return 2;
    }

    return 0;
}
