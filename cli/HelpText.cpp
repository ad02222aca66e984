#include "Options.h"

#include <effect/CabinetEffect.h>
#include <effect/CabinetPresets.h>
#include <midi/MidiInput.h>

namespace quarbell::cli
{

namespace
{
juce::String cabinetPresetNames ()
{
    juce::StringArray names;

    for (const auto& preset : effect::cabinetPresets)
        names.add ("\"" + juce::String (preset.name) + "\"");

    // Wrapped under the option's description.
    return names.joinIntoString (", ").replace ("\"Brake\", ", "\"Brake\",\n                       ");
}

// "43-84": a range of controller values.
juce::String wheelZone (int from, int to)
{
    return juce::String (from) + "-" + juce::String (to);
}
} // namespace

juce::String usageText (Command topic)
{
    switch (topic)
    {
        case Command::render:
            return "usage: quarbell render IN.mid -o OUT.wav [options]\n"
                   "       quarbell render IN.mid... -d FOLDER [--format wav|aiff|flac] [options]\n"
                   "\n"
                   "Renders Standard MIDI Files (format 0 or 1, all tracks, tempo changes\n"
                   "honoured) through the organ. MIDI channel 1 plays the upper manual,\n"
                   "channel 2 the lower manual, channel 3 the pedals; with the split keyboard\n"
                   "on, any other channel plays both manuals, divided at middle C.\n"
                   "Controller 1 (mod wheel) switches the rotary speaker: with the Classic\n"
                   "cabinet (the default) "
                + wheelZone (MidiInput::fastWheelThreshold, midi::maxValue) + " is fast, "
                + wheelZone (0, MidiInput::fastWheelThreshold - 1)
                + " slow; with the Studio\n"
                  "cabinet (rotaryModel=studio) "
                + wheelZone (0, MidiInput::studioStopWheelThreshold - 1) + " is slow, "
                + wheelZone (MidiInput::studioStopWheelThreshold, MidiInput::studioFastWheelThreshold - 1)
                + " stops the rotors\n"
                  "(rotaryStop) and "
                + wheelZone (MidiInput::studioFastWheelThreshold, midi::maxValue)
                + " is fast.\n"
                  "\n"
                  "output:\n"
                  "  -o, --output FILE    the file to write; its extension picks the format:\n"
                  "                       .wav, .aif/.aiff or .flac\n"
                  "  -d, --output-dir DIR one file per input, DIR/NAME.wav (or .aiff, .flac)\n"
                  "  --format F           wav, aiff or flac: the files' format with -d (default\n"
                  "                       wav); with -o it must agree with the file's extension\n"
                  "  --bits N             16, 24 or 32; default 32-bit float for WAV, 24 for\n"
                  "                       AIFF and FLAC (which take only 16 or 24)\n"
                  "  -q, --quiet          prints nothing but errors\n"
                  "\n"
                  "sound:\n"
                  "  --preset NAME|FILE   starts from a factory preset ('quarbell presets') or\n"
                  "                       one of your own: a name saved in the editor's preset\n"
                  "                       folder, ~/.local/share/Quarbell/Presets (or\n"
                  "                       $XDG_DATA_HOME/Quarbell/Presets), or a .quarbellpreset\n"
                  "                       file; a name that is both plays the factory preset.\n"
                  "                       The split keyboard switch stays as it was\n"
                  "  --state FILE         starts from a saved settings blob, before --preset\n"
                  "  --map FILE|NAME      the controller map the song's controllers go through:\n"
                  "                       a .quarbellmap file, or a shipped profile ('quarbell\n"
                  "                       maps'); replaces the map of --state or --preset\n"
                  "  --set ID=VALUE       sets a parameter in its own range after the preset,\n"
                  "                       e.g. drawbar3=4.5, vcMode=C-3, leslieOnOff=off;\n"
                  "                       repeatable ('quarbell params' lists them)\n"
                  "\n"
                  "rendering:\n"
                  "  --rate HZ            sample rate, 8000 to 384000, default 48000\n"
                  "  --block N            block size in samples, 1 to 8192, default 512\n"
                  "  --tail SECONDS       time rendered after the last MIDI event, 0 to 60,\n"
                  "                       default 2.5\n"
                  "  --tap STAGE          writes the signal as it leaves a stage instead of the\n"
                  "                       output: generator (left upper, right lower manual),\n"
                  "                       scanner, drive, reverb (mono organ on the left) or output\n"
                  "\n"
                  "On a terminal a progress bar shows on stderr for renders longer than a\n"
                  "second; each file ends with a line giving its length, peak level and speed.\n"
                  "Ctrl-C (or a TERM signal) stops the render and removes the file it was\n"
                  "writing; the exit status is then 130 (143 for TERM).\n"
                  "\n"
                  "examples:\n"
                  "  quarbell render song.mid -o song.wav\n"
                  "  quarbell render song.mid -o song.flac --preset \"Mabrek Gospel\" --set FastLeslie=on\n"
                  "  quarbell render a.mid b.mid -d renders --format flac --bits 16\n"
                  "  quarbell render song.mid -o song.aiff --state mysound.bin --rate 96000\n";

        case Command::state:
            return "usage: quarbell state -o FILE [--state FILE] [--map FILE|NAME] [--preset NAME]\n"
                   "                      [--set ID=VALUE]...\n"
                   "\n"
                   "Writes a settings blob exactly as a host stores the plug-in's state: the\n"
                   "default settings, changed by --state, then --preset, then each --set, with\n"
                   "the controller map of --map (or of --state). The\n"
                   "blob's XML text is printed to stdout. 'quarbell render --state FILE' reads it.\n"
                   "\n"
                   "example:\n"
                   "  quarbell state -o bright.bin --preset \"Purple Rock\" --set percussion=off\n";

        case Command::cabinet:
            return "usage: quarbell cabinet IN.wav -o OUT.wav [--preset NAME] [--set ID=VALUE]...\n"
                   "\n"
                   "Plays an audio file through Quarbell Cabinet, the organ's rotary speaker as an\n"
                   "effect: input gain, the two channels summed to one as the cabinet's single\n"
                   "input takes them, the organ's preamp and drive (off unless drive=on), the\n"
                   "Classic or Studio cabinet, the dry/wet mix and the output volume. The input\n"
                   "is a mono or stereo WAV, AIFF or FLAC file at any rate from 8000 to 384000 Hz;\n"
                   "the output is stereo at the input's rate, as long as the input plus "
                + juce::String (effect::CabinetEffect::tailSeconds)
                + " s\n"
                  "for the cabinet to sound out.\n"
                  "\n"
                  "options:\n"
                  "  -o, --output FILE    the file to write: .wav, .aif/.aiff or .flac\n"
                  "  --bits N             16, 24 or 32; default 32-bit float for WAV, 24 for\n"
                  "                       AIFF and FLAC\n"
                  "  --preset NAME        starts from a factory preset: "
                + cabinetPresetNames ()
                + "\n"
                  "  --set ID=VALUE       sets a parameter in its own range after the preset;\n"
                  "                       repeatable\n"
                  "  -q, --quiet          prints nothing but errors\n"
                  "\n"
                  "parameters:\n"
                + cabinetParameterTableText ()
                + "\n"
                  "examples:\n"
                  "  quarbell cabinet piano.wav -o piano-leslie.wav --preset \"Electric piano\"\n"
                  "  quarbell cabinet vox.flac -o vox-rotary.flac --set fast=on --set mix=0.4\n";

        case Command::filters:
            return "usage: quarbell filters [--rate HZ]\n"
                   "\n"
                   "Prints the filter coefficient sets the organ binds at a sample rate (default\n"
                   "48000; at a rate without fitted sets of its own the organ uses those of the\n"
                   "nearest rate and designs the two high-passes for the rate itself):\n"
                   "preamp, low-cut, horn, horn-high-pass and bass, in that order.\n"
                   "\n"
                + filterFormatText ();

        case Command::presets:
        case Command::params:
        case Command::maps:
        case Command::version:
        case Command::help:
        default:
            return "usage: quarbell render IN.mid... (-o OUT.wav | -d FOLDER) [options]\n"
                   "       quarbell state -o FILE [--state FILE] [--map FILE|NAME] [--preset NAME]\n"
                   "                      [--set ID=VALUE]...\n"
                   "       quarbell cabinet IN.wav -o OUT.wav [--preset NAME] [--set ID=VALUE]...\n"
                   "       quarbell filters [--rate HZ]\n"
                   "       quarbell presets | params | maps\n"
                   "       quarbell --help | COMMAND --help | help COMMAND | --version\n"
                   "\n"
                   "Quarbell, a tonewheel organ with a rotary speaker, on the command line.\n"
                   "\n"
                   "commands:\n"
                   "  render    renders MIDI files to WAV, AIFF or FLAC ('quarbell render --help')\n"
                   "  state     writes a settings blob as a host saves it, and prints its XML\n"
                   "  cabinet   plays an audio file through the rotary speaker ('quarbell cabinet\n"
                   "            --help')\n"
                   "  filters   prints the filter coefficient sets bound at a sample rate\n"
                   "  presets   lists the factory presets\n"
                   "  params    lists the parameters with their ranges and defaults\n"
                   "  maps      lists the shipped controller profiles for organ hardware\n"
                   "\n"
                   "Errors go to stderr as one line starting 'quarbell: error: ', with exit\n"
                   "status 2; no output file is left behind. Nor is one after Ctrl-C, which\n"
                   "stops a render with exit status 130 (143 after a TERM signal).\n"
                   "\n"
                   "examples:\n"
                   "  quarbell render examples/demo.mid -o demo.wav\n"
                   "  quarbell render examples/gospel.mid -o gospel.flac --preset \"Mabrek Gospel\"\n"
                   "  quarbell render a.mid b.mid -d out --set leslieOnOff=off --set drawbar3=0\n"
                   "  quarbell state -o jazz.bin --preset \"Corvo Jazz\" --set FastLeslie=on\n"
                   "  quarbell filters --rate 44100\n"
                   "\n"
                + filterFormatText ();
    }
}

juce::String filterFormatText ()
{
    return "Filter format: per set, a header line\n"
           "  # NAME N sections at R Hz\n"
           "(with \" (B Hz set)\" appended when a fitted set of rate B stands in for R), then N\n"
           "lines of one second-order section each, \"b0 b1 b2 a0 a1 a2\" (a0 is 1), and a\n"
           "line \"gain G\" with the overall gain applied after the last section. Numbers\n"
           "have 9 significant digits and are separated by single spaces. A section\n"
           "computes y = b0 x + z1; z1 = b1 x - a1 y + z2; z2 = b2 x - a2 y.\n";
}

} // namespace quarbell::cli
