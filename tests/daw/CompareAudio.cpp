// Compares a DAW's export of the organ with `quarbell render` of the same
// notes. The DAW adds its own gain and panning, and the organ's tonewheels and
// rotors have been turning since the session started, so the waveforms differ;
// level, spectrum and timing must not.
//
//   quarbell_daw_compare EXPORT.wav SAME.wav [OTHER.wav...]
//   quarbell_daw_compare --state SESSION.ardour ID=NORMALISED...
//   quarbell_daw_compare --state SESSION.ardour --like BLOB
//
// SAME is rendered with the settings the session saved; each OTHER with
// settings that differ, which the export must not match. With --state, reads
// the organ's settings blob as the session file holds it (LV2: the state
// directory Ardour names, VST3: the preset chunk) and checks parameter values:
// those given, or with --like every value in BLOB (as `quarbell state` writes
// it), and no others.
// Prints the figures; exits 1 when a check fails.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <vector>

namespace
{
constexpr int fftOrder = 13; // 8192 points: 5.9 Hz bins at 48 kHz
constexpr int fftSize = 1 << fftOrder;

// Matching settings: spectra within these after gain alignment.
constexpr double bandRangeDb = 30.0;
constexpr double maxBandRmsDeviationDb = 1.0;
constexpr double maxBandDeviationDb = 3.0;
constexpr double maxOnsetDifferenceMs = 5.0;
// The DAW's own gain (fader, pan law) must stay plausible.
constexpr double maxGainDb = 6.0;
// Different settings: some band must be off by at least this much.
constexpr double minDifferentBandDeviationDb = 3.0;

struct Audio
{
    juce::AudioBuffer<float> samples;
    double rate = 0.0;
};

Audio load (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats ();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
    {
        std::cerr << "cannot read " << file.getFullPathName () << std::endl;
        std::exit (2);
    }

    Audio a;
    a.rate = reader->sampleRate;
    a.samples.setSize (2, (int) reader->lengthInSamples);
    reader->read (&a.samples, 0, (int) reader->lengthInSamples, 0, true, reader->numChannels > 1);
    return a;
}

double rmsDb (const juce::AudioBuffer<float>& b, int length)
{
    double sum = 0.0;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            sum += (double) b.getSample (c, i) * b.getSample (c, i);

    return 10.0 * std::log10 (sum / (2.0 * length) + 1e-30);
}

// First sample 40 dB below the peak, in milliseconds.
double onsetMs (const Audio& a, int length)
{
    const float threshold = a.samples.getMagnitude (0, length) * 0.01f;

    for (int i = 0; i < length; ++i)
        if (std::abs (a.samples.getSample (0, i)) > threshold || std::abs (a.samples.getSample (1, i)) > threshold)
            return 1000.0 * i / a.rate;

    return -1.0;
}

// Third-octave bands from 40 Hz to 16 kHz, around 1 kHz.
constexpr int numBands = 27;

double bandCentreHz (int band)
{
    return 1000.0 * std::pow (2.0, (band - 14) / 3.0);
}

// Power in third-octave bands from 40 Hz to 16 kHz, averaged over Hann-windowed
// frames of both channels, in dB.
std::vector<double> bandLevels (const Audio& a, int length)
{
    juce::dsp::FFT fft (fftOrder);
    juce::dsp::WindowingFunction<float> window (fftSize, juce::dsp::WindowingFunction<float>::hann, false);
    std::vector<double> power (fftSize / 2 + 1, 0.0);
    std::vector<float> frame (2 * fftSize);

    for (int c = 0; c < 2; ++c)
        for (int start = 0; start + fftSize <= length; start += fftSize / 2)
        {
            std::fill (frame.begin (), frame.end (), 0.0f);
            std::copy_n (a.samples.getReadPointer (c, start), fftSize, frame.begin ());
            window.multiplyWithWindowingTable (frame.data (), fftSize);
            fft.performFrequencyOnlyForwardTransform (frame.data (), true);

            for (size_t k = 0; k < power.size (); ++k)
                power[k] += (double) frame[k] * frame[k];
        }

    std::vector<double> bands;

    for (int band = 0; band < numBands; ++band)
    {
        const double centre = bandCentreHz (band);
        const double lo = centre * std::pow (2.0, -1.0 / 6.0), hi = centre * std::pow (2.0, 1.0 / 6.0);
        double sum = 0.0;

        for (size_t k = 1; k < power.size (); ++k)
        {
            const double f = k * a.rate / fftSize;

            if (f >= lo && f < hi)
                sum += power[k];
        }

        bands.push_back (10.0 * std::log10 (sum + 1e-30));
    }

    return bands;
}

struct Comparison
{
    double gainDb, bandRmsDb, bandMaxDb, onsetDifferenceMs;
    int bandsCompared;
    // Each band compared: "centre Hz: export's level below its loudest band,
    // export minus render" in dB.
    juce::StringArray bands;
};

Comparison compare (const Audio& daw, const Audio& render)
{
    const int length = std::min (daw.samples.getNumSamples (), render.samples.getNumSamples ());
    Comparison c {};
    c.gainDb = rmsDb (daw.samples, length) - rmsDb (render.samples, length);
    c.onsetDifferenceMs = onsetMs (daw, length) - onsetMs (render, length);

    const auto a = bandLevels (daw, length);
    const auto b = bandLevels (render, length);
    const double loudest = *std::max_element (a.begin (), a.end ());
    double sumSquares = 0.0;

    for (size_t i = 0; i < a.size (); ++i)
    {
        // Bands within 30 dB of the loudest one, where the notes' partials are;
        // below that key click and leakage, which vary with the wheels' phases.
        if (a[i] < loudest - bandRangeDb && b[i] + c.gainDb < loudest - bandRangeDb)
            continue;

        const double d = a[i] - (b[i] + c.gainDb);
        c.bands.add (juce::String (juce::roundToInt (bandCentreHz ((int) i))) + ": " + juce::String (a[i] - loudest, 1)
            + " " + (d >= 0.0 ? "+" : "") + juce::String (d, 2));
        sumSquares += d * d;
        c.bandMaxDb = std::max (c.bandMaxDb, std::abs (d));
        ++c.bandsCompared;
    }

    c.bandRmsDb = std::sqrt (sumSquares / std::max (1, c.bandsCompared));
    return c;
}

void print (const juce::String& name, const Comparison& c)
{
    std::cout << "  vs " << name << ": gain " << juce::String (c.gainDb, 2) << " dB, third-octave bands ("
              << c.bandsCompared << ") off by " << juce::String (c.bandRmsDb, 2) << " dB rms, "
              << juce::String (c.bandMaxDb, 2) << " dB at most; onset " << juce::String (c.onsetDifferenceMs, 2)
              << " ms" << std::endl;
}

//==============================================================================
// The settings blob inside what the host stored: "VC2!", length, XML text.
std::unique_ptr<juce::XmlElement> settingsIn (const juce::MemoryBlock& data)
{
    const auto text = data.toString ();
    const auto* bytes = static_cast<const char*> (data.getData ());

    for (size_t i = 0; i + 8 < data.getSize (); ++i)
        if (std::memcmp (bytes + i, "VC2!", 4) == 0)
        {
            const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + i + 4);

            if (i + 8 + length <= data.getSize ())
                return juce::parseXML (juce::String::fromUTF8 (bytes + i + 8, (int) length));
        }

    return nullptr;
}

juce::MemoryBlock storedState (const juce::File& sessionFile)
{
    const auto session = juce::parseXML (sessionFile);
    juce::MemoryBlock data;

    if (session == nullptr)
        return data;

    for (auto* routes : session->getChildWithTagNameIterator ("Routes"))
        for (auto* route : routes->getChildWithTagNameIterator ("Route"))
            for (auto* processor : route->getChildWithTagNameIterator ("Processor"))
            {
                if (processor->getStringAttribute ("name") != "Quarbell")
                    continue;

                // VST3: the component state as a preset file, in standard base 64.
                if (auto* vst3 = processor->getChildByName ("vst3"))
                    if (auto* chunk = vst3->getChildByName ("chunk"))
                    {
                        juce::MemoryOutputStream out (data, false);
                        juce::Base64::convertFromBase64 (out, chunk->getAllSubText ().trim ());
                    }

                // LV2: a Turtle file in the plug-in's state folder; JUCE keeps
                // the blob in its own base-64 form.
                if (auto* lv2 = processor->getChildByName ("lv2"))
                {
                    const auto ttl = sessionFile.getSiblingFile ("plugins")
                                         .getChildFile (processor->getStringAttribute ("id"))
                                         .getChildFile (lv2->getStringAttribute ("state-dir"))
                                         .getChildFile ("state.ttl")
                                         .loadFileAsString ();
                    const auto literal = ttl.fromFirstOccurrenceOf (":StateString>", false, false)
                                             .fromFirstOccurrenceOf ("\"", false, false)
                                             .upToFirstOccurrenceOf ("\"", false, false);
                    data.fromBase64Encoding (literal);
                }
            }

    return data;
}

int checkState (const juce::File& sessionFile, const juce::StringArray& expected)
{
    const auto settings = settingsIn (storedState (sessionFile));

    if (settings == nullptr)
    {
        std::cout << sessionFile.getFileName () << ": no organ settings found" << std::endl;
        return 1;
    }

    bool ok = true;

    for (const auto& item : expected)
    {
        const auto id = item.upToFirstOccurrenceOf ("=", false, false);
        const double want = item.fromFirstOccurrenceOf ("=", false, false).getDoubleValue ();
        const bool present = settings->hasAttribute (id);
        const double got = settings->getDoubleAttribute (id);
        const bool match = present && std::abs (got - want) < 1.0e-6;
        std::cout << sessionFile.getFileName () << ": the organ's saved state has " << id << " = "
                  << (present ? juce::String (got) : juce::String ("(missing)")) << ", expected " << want
                  << (match ? "" : "  FAIL") << std::endl;
        ok = ok && match;
    }

    return ok ? 0 : 1;
}

int checkStateLike (const juce::File& sessionFile, const juce::File& blobFile)
{
    const auto settings = settingsIn (storedState (sessionFile));
    juce::MemoryBlock blob;
    blobFile.loadFileAsData (blob);
    const auto expected = settingsIn (blob);

    if (settings == nullptr || expected == nullptr)
    {
        std::cout << (settings == nullptr ? sessionFile : blobFile).getFileName () << ": no organ settings found"
                  << std::endl;
        return 1;
    }

    int mismatches = 0;

    for (int i = 0; i < expected->getNumAttributes (); ++i)
    {
        const auto id = expected->getAttributeName (i);
        const double want = expected->getAttributeValue (i).getDoubleValue ();

        if (!settings->hasAttribute (id) || std::abs (settings->getDoubleAttribute (id) - want) >= 1.0e-6)
        {
            std::cout << "  FAIL: " << id << " = "
                      << (settings->hasAttribute (id) ? settings->getStringAttribute (id) : juce::String ("(missing)"))
                      << ", expected " << expected->getAttributeValue (i) << std::endl;
            ++mismatches;
        }
    }

    for (int i = 0; i < settings->getNumAttributes (); ++i)
        if (!expected->hasAttribute (settings->getAttributeName (i)))
        {
            std::cout << "  FAIL: " << settings->getAttributeName (i) << " = " << settings->getAttributeValue (i)
                      << " is not in " << blobFile.getFileName () << std::endl;
            ++mismatches;
        }

    std::cout << sessionFile.getFileName () << ": the organ's saved state, " << settings->getNumAttributes ()
              << " values, " << (mismatches == 0 ? "matches " : "differs from ") << blobFile.getFileName ()
              << std::endl;
    return mismatches == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    const auto cwd = juce::File::getCurrentWorkingDirectory ();

    if (argc == 5 && juce::String (argv[1]) == "--state" && juce::String (argv[3]) == "--like")
        return checkStateLike (cwd.getChildFile (argv[2]), cwd.getChildFile (argv[4]));

    if (argc >= 3 && juce::String (argv[1]) == "--state")
    {
        juce::StringArray expected;

        for (int i = 3; i < argc; ++i)
            expected.add (argv[i]);

        return checkState (cwd.getChildFile (argv[2]), expected);
    }
    if (argc < 3)
    {
        std::cerr << "usage: quarbell_daw_compare EXPORT.wav SAME.wav [OTHER.wav...]" << std::endl;
        return 2;
    }

    const auto daw = load (cwd.getChildFile (argv[1]));
    const int length = daw.samples.getNumSamples ();
    std::cout << juce::File (argv[1]).getFileName () << ": " << length << " samples at " << daw.rate << " Hz, "
              << juce::String (rmsDb (daw.samples, length), 2) << " dBFS rms, peak "
              << juce::String (juce::Decibels::gainToDecibels (daw.samples.getMagnitude (0, length)), 2) << " dBFS"
              << std::endl;

    bool ok = true;
    const auto fail = [&] (const juce::String& why)
    {
        std::cout << "  FAIL: " << why << std::endl;
        ok = false;
    };

    if (daw.rate != 48000.0 || length < daw.rate)
        fail ("expected seconds of audio at 48 kHz");

    const auto same = compare (daw, load (cwd.getChildFile (argv[2])));
    print (juce::File (argv[2]).getFileName (), same);

    if (std::abs (same.gainDb) > maxGainDb)
        fail ("gain beyond " + juce::String (maxGainDb) + " dB");
    if (same.bandRmsDb > maxBandRmsDeviationDb || same.bandMaxDb > maxBandDeviationDb)
    {
        fail ("spectrum differs from the render with the saved settings");
        std::cout << "  bands (Hz: export below its loudest, export minus render, dB): "
                  << same.bands.joinIntoString (", ") << std::endl;
    }
    if (std::abs (same.onsetDifferenceMs) > maxOnsetDifferenceMs)
        fail ("notes start at another time");
    if (same.bandsCompared < 8)
        fail ("too few bands with sound to compare");

    for (int i = 3; i < argc; ++i)
    {
        const auto other = compare (daw, load (cwd.getChildFile (argv[i])));
        print (juce::File (argv[i]).getFileName (), other);

        if (other.bandMaxDb < minDifferentBandDeviationDb || other.bandRmsDb <= same.bandRmsDb)
            fail ("the export matches settings it was not saved with as well");
    }

    std::cout << (ok ? "  ok" : "  FAILED") << std::endl;
    return ok ? 0 : 1;
}
