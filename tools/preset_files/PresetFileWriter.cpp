/*
 * Writes a plug-in's factory presets either into an LV2 bundle or into a VST3 preset folder,
 * chosen by the first command-line argument. run checks the arguments and hands the path to a
 * Writer, which holds only a reference to the PluginPresets it reads names and states from. Any
 * failure goes through Writer::fail, which prints a message and ends the process with status 1, so
 * no writer step returns an error. The LV2 path reads manifest.ttl for the plug-in URI, writes one
 * Turtle file per preset and then appends their declarations to the manifest. The VST3 path builds
 * the class ID from the two four-character codes and writes one binary .vstpreset per preset.
 */
#include "PresetFileWriter.h"

#include <iostream>

namespace quarbell::presetfiles
{

namespace
{
// Holds a reference only, so the PluginPresets passed to run must outlive it; every method is
// const and keeps no state of its own.
struct Writer
{
    const PluginPresets& presets;

    // Never returns, so callers can go on after a failed check as if it had passed.
    [[noreturn]] void fail (const juce::String& message) const
    {
        std::cerr << presets.tool << ": " << message << std::endl;
        std::exit (1);
    }

    // Replaces the whole file, so an older preset of the same name is overwritten.
    void writeFile (const juce::File& file, const juce::MemoryBlock& data) const
    {
        if (!file.replaceWithData (data.getData (), data.getSize ()))
            fail ("cannot write " + file.getFullPathName ());
    }

    void writeFile (const juce::File& file, const juce::String& text) const
    {
        // Writes the UTF-8 bytes without a terminating zero.
        writeFile (file, juce::MemoryBlock (text.toRawUTF8 (), text.getNumBytesAsUTF8 ()));
    }

    void writeLv2 (const juce::File& bundle) const;
    void writeVst3 (
        const juce::File& folder, const juce::String& manufacturerCode, const juce::String& pluginCode) const;
    juce::String pluginUri (const juce::String& manifest) const;
    juce::String fourCharHex (const juce::String& code) const;
    juce::MemoryBlock vstPreset (
        const juce::String& classId, const juce::MemoryBlock& componentState, const juce::String& name) const;
};

// "Wendle's sound of coaster" -> "wendles-sound-of-coaster"
juce::String slug (const juce::String& name)
{
    // Letters and digits are kept and every other character becomes a dash. Two names that reduce
    // to the same slug share one file and one URI, so the later one overwrites the earlier.
    juce::String s;

    for (auto c : name.removeCharacters ("'").toLowerCase ())
        s << (juce::CharacterFunctions::isLetterOrDigit (c) ? juce::String::charToString (c) : juce::String ("-"));

    // Each replace shortens a run of dashes without removing it, so the loop repeats: "a - b"
    // gives "a---b", then "a--b", then "a-b".
    while (s.contains ("--"))
        s = s.replace ("--", "-");

    return s.trimCharactersAtStart ("-").trimCharactersAtEnd ("-");
}

juce::String turtleString (const juce::String& s)
{
    // Backslashes are escaped before quotes, so the backslashes added for quotes are not doubled:
    // a"b becomes "a\"b".
    return "\"" + s.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

//==============================================================================
// LV2: JUCE's wrapper restores a preset whose state holds its state key, the
// plug-in URI + ":StateString", as an atom:String (a plain literal) with the
// state in JUCE's own base-64 form.
juce::String Writer::pluginUri (const juce::String& manifest) const
{
    // JUCE writes "<URI>\n\ta lv2:Plugin ;"
    const auto at = manifest.indexOf ("\n\ta lv2:Plugin ;");
    // The last '<' before that line ending opens the URI on the line that JUCE writes.
    const auto open = manifest.substring (0, at).lastIndexOfChar ('<');

    if (at < 0 || open < 0)
        fail ("no plug-in in manifest.ttl");

    // From "<urn:x>\n\ta lv2:Plugin ;" this keeps "urn:x", dropping the closing bracket and
    // anything after it.
    return manifest.substring (open + 1, at).upToFirstOccurrenceOf (">", false, false);
}

void Writer::writeLv2 (const juce::File& bundle) const
{
    const auto manifestFile = bundle.getChildFile ("manifest.ttl");
    auto manifest = manifestFile.loadFileAsString ();

    // An unreadable manifest and an empty one are both treated as a failure.
    if (manifest.isEmpty ())
        fail ("cannot read " + manifestFile.getFullPathName ());

    // If this marker is already in the manifest, the declarations are not appended again (see
    // below), so a second run leaves the manifest as it is while still rewriting the preset files.
    const auto manifestMarker = juce::String ("# Factory presets, written by ") + presets.tool;
    const auto uri = pluginUri (manifest);
    const auto stateKey = uri + ":StateString";
    juce::String declarations;
    declarations << "\n" << manifestMarker << "\n";

    // Name k and state (k) belong to the same preset.
    for (int k = 0; k < presets.names.size (); ++k)
    {
        const auto& name = presets.names[k];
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
            << "\t\t<" << stateKey << "> " << turtleString (presets.state (k).toBase64Encoding ()) << "\n"
            << "\t] .\n";
        // Because a failed write exits the process, the manifest is changed only after every
        // preset file has been written.
        writeFile (bundle.getChildFile (fileName), ttl);

        // seeAlso names the file relative to the bundle, where it was just written.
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
                 << "\trdfs:comment \"The plug-in's " << presets.stateDescription << " in JUCE's base-64 form.\" ;\n"
                 << "\trdfs:range <http://lv2plug.in/ns/ext/atom#String> .\n";

    // The trimmed manifest ends in one newline and the declarations begin with another, so a blank
    // line separates them.
    if (!manifest.contains (manifestMarker))
        writeFile (manifestFile, manifest.trimEnd () + "\n" + declarations);
}

//==============================================================================
// VST3: a preset file holds a header with the processor's class ID, the
// component state chunk (what the plug-in's getState writes: JUCE's VST3
// wrapper writes it as it is), an info chunk, and the chunk list.
juce::String Writer::fourCharHex (const juce::String& code) const
{
    // A length other than four stops the tool before any preset file is written.
    if (code.length () != 4)
        fail ("a four-character code was expected, got '" + code + "'");

    // Four bytes give eight hex digits with no separators, so "Abcd" gives "41626364".
    return juce::String::toHexString (code.toRawUTF8 (), 4, 0).toUpperCase ();
}

juce::MemoryBlock Writer::vstPreset (
    const juce::String& classId, const juce::MemoryBlock& componentState, const juce::String& name) const
{
    // Only the preset name is escaped for use inside an XML attribute value.
    juce::String info;
    info << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<MetaInfo>\n"
            "\t<Attr id=\"MediaType\" value=\"VstPreset\" type=\"string\" flags=\"writeProtected\"/>\n"
            "\t<Attr id=\"PlugInName\" value=\""
         << presets.pluginName
         << "\" type=\"string\" flags=\"writeProtected\"/>\n"
            "\t<Attr id=\"PlugInCategory\" value=\""
         << presets.category
         << "\" type=\"string\" flags=\"writeProtected\"/>\n"
            "\t<Attr id=\"MediaName\" value=\""
         << name.replace ("&", "&amp;").replace ("\"", "&quot;").replace ("'", "&apos;")
         << "\" type=\"string\" flags=\"writeProtected\"/>\n"
            "</MetaInfo>\n";

    juce::MemoryOutputStream out;
    // The header is 48 bytes: the tag, an int32 version, a 32-byte class ID and an int64 list
    // offset. MemoryOutputStream writes the integers little-endian.
    out.write ("VST3", 4);
    out.writeInt (1); // format version
    // Exactly the 32 hex characters are written, with no terminator.
    out.write (classId.toRawUTF8 (), 32);
    const auto listOffsetAt = out.getPosition ();
    out.writeInt64 (0); // chunk list offset, filled in below

    struct Chunk
    {
        const char* id;
        juce::int64 offset, size;
    };

    // Each offset is taken before its data is written, so the component chunk starts at byte 48,
    // just after the header.
    const Chunk component { "Comp", out.getPosition (), (juce::int64) componentState.getSize () };
    out.write (componentState.getData (), componentState.getSize ());
    const Chunk meta { "Info", out.getPosition (), (juce::int64) info.getNumBytesAsUTF8 () };
    out.write (info.toRawUTF8 (), info.getNumBytesAsUTF8 ());

    // The list holds a 4-byte tag, an int32 count of 2 and then 20 bytes per chunk (id, int64
    // offset, int64 size), 48 bytes in all.
    const auto listOffset = out.getPosition ();
    out.write ("List", 4);
    out.writeInt (2);

    for (const auto& chunk : { component, meta })
    {
        out.write (chunk.id, 4);
        out.writeInt64 (chunk.offset);
        out.writeInt64 (chunk.size);
    }

    // Goes back to byte 40 (4 + 4 + 32), the placeholder, now that the list offset is known.
    out.setPosition (listOffsetAt);
    out.writeInt64 (listOffset);
    return out.getMemoryBlock ();
}

void Writer::writeVst3 (
    const juce::File& folder, const juce::String& manufacturerCode, const juce::String& pluginCode) const
{
    if (!folder.createDirectory ())
        fail ("cannot create " + folder.getFullPathName ());

    // JUCE's wrapper declares the component's class ID as the four words
    // 0xABCDEF01, 0x9182FAEB, manufacturer code, plug-in code; a preset names
    // it as 32 hexadecimal digits of its 16 bytes (words big-endian off Windows).
    const auto classId = "ABCDEF019182FAEB" + fourCharHex (manufacturerCode) + fourCharHex (pluginCode);

    for (int k = 0; k < presets.names.size (); ++k)
    {
        const auto& name = presets.names[k];
        // The file name is the preset name itself, not its slug.
        writeFile (folder.getChildFile (name + ".vstpreset"), vstPreset (classId, presets.state (k), name));
    }
}
} // namespace

// Returns 2 on a usage error and 0 on success; every other failure leaves the process through fail
// with status 1.
int run (int argc, char* argv[], const PluginPresets& presets)
{
    const Writer writer { presets };
    // With no arguments the format is empty, so the usage text is printed.
    const juce::String format = argc > 1 ? argv[1] : "";
    // Called only after the argument count has been checked, so argv[i] exists.
    const auto path = [&] (int i) { return juce::File::getCurrentWorkingDirectory ().getChildFile (argv[i]); };

    if (format == "lv2" && argc == 3)
        writer.writeLv2 (path (2));
    else if (format == "vst3" && argc == 5)
        writer.writeVst3 (path (2), argv[3], argv[4]);
    else
    {
        std::cerr << "usage: " << presets.tool << " lv2 " << presets.bundleName << "\n"
                  << "       " << presets.tool << " vst3 FOLDER MANUFACTURER_CODE PLUGIN_CODE" << std::endl;
        return 2;
    }

    return 0;
}

} // namespace quarbell::presetfiles
