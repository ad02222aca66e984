#include "AudioFormats.h"

#include "Error.h"

namespace quarbell::cli
{

int parseBits (const juce::String& text)
{
    if (text != "16" && text != "24" && text != "32")
        throw CliError (("--bits takes 16, 24 or 32, got '" + text + "'").toStdString ());

    return text.getIntValue ();
}

AudioFileType parseFormatName (const juce::String& text)
{
    const auto t = text.toLowerCase ();

    if (t == "wav")
        return AudioFileType::wav;

    if (t == "aiff" || t == "aif")
        return AudioFileType::aiff;

    if (t == "flac")
        return AudioFileType::flac;

    throw CliError (("--format takes wav, aiff or flac, got '" + text + "'").toStdString ());
}

AudioFileType audioFileTypeOf (const juce::File& file)
{
    if (file.isDirectory ())
        throw CliError (("cannot write " + file.getFullPathName () + ": it is a folder; -o names the file to write ("
            + file.getFileName () + "/NAME.wav), -d a folder for one file per input")
                            .toStdString ());

    const auto extension = file.getFileExtension ().toLowerCase ();

    if (extension == ".wav")
        return AudioFileType::wav;

    if (extension == ".aif" || extension == ".aiff")
        return AudioFileType::aiff;

    if (extension == ".flac")
        return AudioFileType::flac;

    throw CliError (("cannot write " + file.getFullPathName () + ": "
        + (extension.isEmpty () ? juce::String ("no file extension") : "unsupported extension '" + extension + "'")
        + " (use .wav, .aif, .aiff or .flac)")
                        .toStdString ());
}

OutputFormat makeOutputFormat (AudioFileType type, int bitsPerSample)
{
    // JUCE writes floats only into WAV; its AIFF and FLAC writers take integers.
    if (type == AudioFileType::wav)
        return { type, bitsPerSample == 0 ? 32 : bitsPerSample };

    if (bitsPerSample == 32)
        throw CliError ((juce::String (type == AudioFileType::aiff ? "AIFF" : "FLAC")
            + " output takes --bits 16 or 24; 32-bit float needs WAV")
                            .toStdString ());

    return { type, bitsPerSample == 0 ? 24 : bitsPerSample };
}

juce::String fileExtension (AudioFileType type)
{
    switch (type)
    {
        case AudioFileType::aiff:
            return ".aiff";
        case AudioFileType::flac:
            return ".flac";
        case AudioFileType::wav:
        default:
            return ".wav";
    }
}

juce::String describe (const OutputFormat& format)
{
    const char* names[] { "WAV", "AIFF", "FLAC" };
    return juce::String (format.bitsPerSample) + (format.bitsPerSample == 32 ? "-bit float " : "-bit ")
        + names[(int) format.type];
}

} // namespace quarbell::cli
