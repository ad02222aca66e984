// Measures the two rotary-speaker models side by side at 48000 Hz and prints
// the figures: stereo correlation over a held organ chord, the horn's
// amplitude modulation and its spectrum around a 2093 Hz tone, the drum's
// amplitude modulation, the rotor run-up, run-down and stop, and the level;
// then the Studio figures again through the whole organ, the model chosen by
// its parameter and the speeds by the modulation wheel.
//
//   rotary_measure              prints the figures
//   rotary_measure --loudness FILE.wav...  integrated loudness and peak of renders
//   rotary_measure --figures [PEER]        the table of docs/rotary-models.md; PEER is a
//                                          folder of a peer cabinet's renders of the stimuli
//   rotary_measure --stimuli FOLDER        writes those stimuli (mono, 48000 Hz)
//   rotary_measure FILE.png     also draws the speeds and the modulation spectra

#include "Loudness.h"
#include "RotaryAnalysis.h"
#include "WavFile.h"

#include <Organ.h>
#include <ParameterValues.h>
#include <stages/rotary/RotarySpeaker.h>
#include <stages/rotary/StudioRotary.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace rotary_analysis;

namespace
{
// A channel of samples for a stage, which takes its rate at prepare.
quarbell::Frame frameOf (float* samples, int numSamples)
{
    return { samples, numSamples, 0 };
}
} // namespace

namespace
{
constexpr int rate = 48000;
constexpr int block = 512;

struct Stereo
{
    std::vector<float> left, right;
};

enum class Model
{
    classic,
    studio
};

const char* nameOf (Model m)
{
    return m == Model::classic ? "Classic" : "Studio";
}

// Runs a model over the input from its start state; returns the output and
// the horn speed it ended with.
Stereo render (Model model, const std::vector<float>& input, bool fast, float mix, double& hornHz,
    float micAngle = quarbell::StudioRotary::defaultMicAngleDegrees)
{
    Stereo out { input, std::vector<float> (input.size ()) };

    if (model == Model::classic)
    {
        auto speaker = std::make_unique<quarbell::RotarySpeaker> ();
        speaker->prepare (rate, block);

        for (size_t i = 0; i < input.size (); i += block)
        {
            const int n = (int) std::min<size_t> (block, input.size () - i);
            speaker->process (frameOf (out.left.data () + i, n), frameOf (out.right.data () + i, n),
                quarbell::RotarySpeakerSettings { true, fast, mix });
        }

        hornHz = speaker->speed ();
    }
    else
    {
        auto speaker = std::make_unique<quarbell::StudioRotary> ();
        speaker->prepare (rate, block);
        quarbell::StudioRotarySettings settings;
        settings.fast = fast;
        settings.hornBassMix = mix;
        settings.micAngleDegrees = micAngle;

        for (size_t i = 0; i < input.size (); i += block)
        {
            const int n = (int) std::min<size_t> (block, input.size () - i);
            speaker->process (frameOf (out.left.data () + i, n), frameOf (out.right.data () + i, n), settings);
        }

        hornHz = speaker->hornSpeedHz ();
    }

    return out;
}

// Notes held on the upper manual from the start, the organ as it enters the
// rotary speaker (the reverb's output, mono).
std::vector<float> heldChord (size_t length, const quarbell::OrganSettings& settings, std::initializer_list<int> keys)
{
    auto organ = std::make_unique<quarbell::Organ> ();
    organ->setOutputTap (quarbell::OutputTap::reverb);
    organ->prepare (rate, block);
    auto blockSettings = settings;

    std::vector<std::array<uint8_t, 3>> notes;
    for (int key : keys)
        notes.push_back ({ 0x90, static_cast<uint8_t> (key), 100 });

    std::vector<quarbell::MidiEvent> chord;
    for (const auto& note : notes)
        chord.push_back ({ note.data (), 3, 0 });

    std::vector<float> mono, left (block), right (block);

    while (mono.size () < length)
    {
        organ->process (left.data (), right.data (), block, blockSettings, chord.data (),
            mono.empty () ? static_cast<int> (chord.size ()) : 0);
        mono.insert (mono.end (), left.begin (), left.end ());
    }

    mono.resize (length);
    return mono;
}

// The organ with its default drawbars 888000000, C4-E4-G4.
std::vector<float> organChord (size_t length)
{
    return heldChord (length, quarbell::OrganSettings (), { 60, 64, 67 });
}

// Seconds of a long run: the rotors have settled after 8 s.
constexpr size_t settled = 8 * rate;
constexpr size_t runLength = 14 * rate;

struct HornSpectrum
{
    double hornHz = 0.0;
    double am1 = 0.0, am2 = 0.0; // envelope modulation at 1x and 2x the rotor, dB of the mean envelope
    double lines[5] {}; // -2x, -1x, carrier, +1x, +2x in dB of the total power
    std::vector<double> envelopeSpectrum; // 0 ... 20 Hz in 0.25 Hz steps, dB of the mean envelope
    std::vector<double> toneSpectrum; // 2093 +- 30 Hz in 0.25 Hz steps, dB of the total power
};

constexpr double hornTone = 2093.0;

HornSpectrum hornSpectrum (Model model, bool fast)
{
    const auto input = sine (hornTone, rate, runLength);
    HornSpectrum h;
    const auto out = render (model, input, fast, 0.4f, h.hornHz);
    const size_t n = runLength - settled;
    const auto env = toneEnvelope (out.left, hornTone, rate, 120.0);

    double meanEnv = 0.0;

    for (size_t i = settled; i < runLength; ++i)
        meanEnv += env[i];

    meanEnv /= (double) n;
    h.am1 = decibels (componentAmplitude (env, settled, n, h.hornHz, rate) / meanEnv);
    h.am2 = decibels (componentAmplitude (env, settled, n, 2.0 * h.hornHz, rate) / meanEnv);

    const double total = rms (out.left, settled, runLength) * std::sqrt (2.0);

    for (int k = -2; k <= 2; ++k)
        h.lines[k + 2] = decibels (componentAmplitude (out.left, settled, n, hornTone + k * h.hornHz, rate) / total);

    for (double f = 0.25; f <= 20.0; f += 0.25)
        h.envelopeSpectrum.push_back (decibels (componentAmplitude (env, settled, n, f, rate) / meanEnv));

    for (double f = -30.0; f <= 30.0; f += 0.25)
        h.toneSpectrum.push_back (decibels (componentAmplitude (out.left, settled, n, hornTone + f, rate) / total));

    return h;
}

// Drum alone (mix 0): depth of the envelope of a low tone on the left.
double drumDepth (Model model, double toneHz, bool fast)
{
    double hornHz = 0.0;
    const auto out = render (model, sine (toneHz, rate, runLength), fast, 0.0f, hornHz);
    const auto env = toneEnvelope (out.left, toneHz, rate, std::min (40.0, toneHz / 2.0));
    return modulationDepthDb (env, settled, runLength);
}

struct SpeedTrace
{
    std::vector<double> seconds, horn, drum;
};

// Slow for 2 s, fast until 12 s, slow until 22 s, then stopped until 34 s.
SpeedTrace speedTrace ()
{
    quarbell::StudioRotary speaker;
    speaker.prepare (rate, block);
    quarbell::StudioRotarySettings settings;
    std::vector<float> left (rate / 100), right (rate / 100);
    SpeedTrace t;

    for (int step = 0; step <= 3400; ++step)
    {
        const double s = step / 100.0;
        settings.fast = s >= 2.0 && s < 12.0;
        settings.stop = s >= 22.0;
        t.seconds.push_back (s);
        t.horn.push_back (speaker.hornSpeedHz ());
        t.drum.push_back (speaker.drumSpeedHz ());
        std::fill (left.begin (), left.end (), 0.0f);
        speaker.process (
            frameOf (left.data (), (int) left.size ()), frameOf (right.data (), (int) left.size ()), settings);
    }

    return t;
}

double firstTime (
    const SpeedTrace& t, const std::vector<double>& v, double from, const std::function<bool (double)>& reached)
{
    for (size_t i = 0; i < v.size (); ++i)
        if (t.seconds[i] >= from && reached (v[i]))
            return t.seconds[i] - from;

    return -1.0;
}

// ---- The figures of the voicing: both cabinets and a peer ------------------

// One cabinet's figures, as in the table of docs/rotary-models.md.
struct Figures
{
    double wobbleFast[3] {}, wobbleSlow[3] {}; // drum pitch wobble, +- cents at 32.7, 65.4, 130.8 Hz
    double drumSwing = 0.0; // 65.4 Hz, fast: envelope 5th to 95th percentile, dB
    double chordSwing = 0.0; // C4-E4-G4-C5, all drawbars, fast: 20 ms RMS above 1 kHz, dB
    double hornSwing = 0.0; // 2093 Hz, fast: 20 ms RMS, dB
    double hornWobble = 0.0; // 2093 Hz, fast: +- cents, 5th to 95th percentile
    double correlation = 0.0; // the chord, fast, L/R
    double hornUp = -1.0, hornDown = -1.0, drumUp = -1.0, drumDown = -1.0; // 90 % of the way, s
};

constexpr double drumTones[3] { 32.7, 65.4, 130.8 };

// The figures from the outputs: tone (hz, fast) gives the cabinet's output
// for a 14 s sine of 0.3 at hz, chord its output for the organ chord.
Figures figuresOf (const std::function<Stereo (double, bool)>& tone, const Stereo& chord)
{
    Figures f;

    for (int k = 0; k < 3; ++k)
    {
        const double hz = drumTones[k];
        const auto fast = tone (hz, true), slow = tone (hz, false);
        f.wobbleFast[k] = pitchWobbleCents (fast.left, hz, rate, settled, fast.left.size ());
        f.wobbleSlow[k] = pitchWobbleCents (slow.left, hz, rate, settled, slow.left.size ());

        if (k == 1)
            f.drumSwing = levelSwingDb (toneEnvelope (fast.left, hz, rate, hz / 2.0), settled, fast.left.size ());
    }

    const auto horn = tone (hornTone, true);
    const auto levels = windowedRms (horn.left, rate, settled, horn.left.size ());
    f.hornSwing = levelSwingDb (levels, 0, levels.size ());
    f.hornWobble = pitchWobbleCents (horn.left, hornTone, rate, settled, horn.left.size (), 0.05);
    f.chordSwing = trebleSwingDb (chord.left, rate, settled, chord.left.size ());
    f.correlation = correlation (chord.left, chord.right, settled, chord.left.size ());
    return f;
}

// C4-E4-G4-C5 with all nine drawbars out.
std::vector<float> fullChord (size_t length)
{
    quarbell::ParameterValues values;

    for (int k = 0; k < quarbell::numDrawbars; ++k)
        values.set (quarbell::upperDrawbar (k), 0.0f);

    return heldChord (length, values.organSettings (), { 60, 64, 67, 72 });
}

// Seconds to 90 % of the way between the speeds, up and down, of a speed
// trace sampled every 10 ms with the switch to fast at 2 s and back at 12 s.
double wayTime (const SpeedTrace& t, const std::vector<double>& v, double from, double to, double switchAt)
{
    const double mark = from + 0.9 * (to - from);
    return firstTime (t, v, switchAt, [&] (double x) { return to > from ? x >= mark : x <= mark; });
}

Figures ownFigures (Model model)
{
    const auto input = fullChord (runLength);
    double hornHz = 0.0;
    auto f = figuresOf ([&] (double hz, bool fast)
        { return render (model, sine (hz, rate, runLength), fast, 0.4f, hornHz); },
        render (model, input, true, 0.4f, hornHz));

    if (model == Model::studio)
    {
        using quarbell::StudioRotary;
        const auto t = speedTrace ();
        f.hornUp = wayTime (t, t.horn, StudioRotary::hornSlowHz, StudioRotary::hornFastHz, 2.0);
        f.hornDown = wayTime (t, t.horn, StudioRotary::hornFastHz, StudioRotary::hornSlowHz, 12.0);
        f.drumUp = wayTime (t, t.drum, StudioRotary::drumSlowHz, StudioRotary::drumFastHz, 2.0);
        f.drumDown = wayTime (t, t.drum, StudioRotary::drumFastHz, StudioRotary::drumSlowHz, 12.0);
    }
    else
    {
        // One motor for both rotors, 2 rev/s per second between 0.8 and 6.6.
        quarbell::RotarySpeaker speaker;
        speaker.prepare (rate, block);
        std::vector<float> left (rate / 100), right (rate / 100);
        SpeedTrace t;

        for (int step = 0; step <= 2200; ++step)
        {
            t.seconds.push_back (step / 100.0);
            t.horn.push_back (speaker.speed ());
            std::fill (left.begin (), left.end (), 0.0f);
            speaker.process (frameOf (left.data (), (int) left.size ()), frameOf (right.data (), (int) left.size ()),
                quarbell::RotarySpeakerSettings { true, step >= 200 && step < 1200, 0.4f });
        }

        f.hornUp = f.drumUp = wayTime (t, t.horn, 0.8, 6.6, 2.0);
        f.hornDown = f.drumDown = wayTime (t, t.horn, 6.6, 0.8, 12.0);
    }

    return f;
}

void writeMono (const std::string& path, const std::vector<float>& x)
{
    std::FILE* file = std::fopen (path.c_str (), "wb");

    if (file == nullptr)
        return;

    const auto u32 = [&] (uint32_t v) { std::fwrite (&v, 4, 1, file); };
    const auto u16 = [&] (uint16_t v) { std::fwrite (&v, 2, 1, file); };
    const uint32_t bytes = (uint32_t) (x.size () * 4);
    std::fwrite ("RIFF", 1, 4, file);
    u32 (36 + bytes);
    std::fwrite ("WAVEfmt ", 1, 8, file);
    u32 (16);
    u16 (3); // IEEE float
    u16 (1);
    u32 (rate);
    u32 (rate * 4);
    u16 (4);
    u16 (32);
    std::fwrite ("data", 1, 4, file);
    u32 (bytes);
    std::fwrite (x.data (), 4, x.size (), file);
    std::fclose (file);
}

std::string toneName (double hz)
{
    return "tone" + std::to_string ((int) std::lround (hz));
}

// The stimuli for a peer cabinet, mono at 48000 Hz: the tones and the chord.
void writeStimuli (const std::string& folder)
{
    for (double hz : { drumTones[0], drumTones[1], drumTones[2], hornTone })
        writeMono (folder + "/" + toneName (hz) + ".wav", sine (hz, rate, runLength));

    writeMono (folder + "/chord.wav", fullChord (runLength));
}

// The peer's outputs, SPEED-NAME.wav with SPEED fast or slow, read back.
bool peerFigures (const std::string& folder, Figures& f)
{
    bool ok = true;
    const auto load = [&] (const std::string& name)
    {
        wav::Audio audio;
        ok = wav::read (folder + "/" + name + ".wav", audio) && audio.rate == rate && ok;
        return Stereo { audio.left, audio.right };
    };

    const auto chord = load ("fast-chord");
    f = figuresOf ([&] (double hz, bool fast) { return load ((fast ? "fast-" : "slow-") + toneName (hz)); }, chord);
    return ok;
}

void printFigures (const char* const names[], const Figures* f, int count)
{
    const auto row = [&] (const char* what, const std::function<std::string (const Figures&)>& cell)
    {
        std::printf ("| %s |", what);

        for (int k = 0; k < count; ++k)
            std::printf (" %s |", cell (f[k]).c_str ());

        std::printf ("\n");
    };
    const auto fmt = [] (const char* format, auto... v)
    {
        char text[96];
        std::snprintf (text, sizeof text, format, v...);
        return std::string (text);
    };
    const auto seconds = [&] (double v) { return v < 0.0 ? std::string ("-") : fmt ("%.2f", v); };

    std::printf ("| what was measured |");

    for (int k = 0; k < count; ++k)
        std::printf (" %s |", names[k]);

    std::printf ("\n|---|");

    for (int k = 0; k < count; ++k)
        std::printf ("---|");

    std::printf ("\n");

    for (int t = 0; t < 3; ++t)
        row (fmt ("drum pitch wobble at %.1f Hz, fast / slow (cents)", drumTones[t]).c_str (),
            [&] (const Figures& x) { return fmt ("±%.0f / ±%.1f", x.wobbleFast[t], x.wobbleSlow[t]); });

    row ("drum level swing at 65 Hz, fast (dB)", [&] (const Figures& x) { return fmt ("%.1f", x.drumSwing); });
    row ("chord level swing above 1 kHz, fast (dB)", [&] (const Figures& x) { return fmt ("%.1f", x.chordSwing); });
    row ("horn level swing at 2093 Hz, fast (dB)", [&] (const Figures& x) { return fmt ("%.1f", x.hornSwing); });
    row ("horn pitch wobble at 2093 Hz, fast, 5th to 95th percentile (cents)",
        [&] (const Figures& x) { return fmt ("±%.0f", x.hornWobble); });
    row ("L/R correlation, chord, fast", [&] (const Figures& x) { return fmt ("%.2f", x.correlation); });
    row ("horn spin-up / spin-down to 90 % (s)",
        [&] (const Figures& x) { return seconds (x.hornUp) + " / " + seconds (x.hornDown); });
    row ("drum spin-up / spin-down to 90 % (s)",
        [&] (const Figures& x) { return seconds (x.drumUp) + " / " + seconds (x.drumDown); });
}

// The percussion against a full drawbar, and where its decay ends: the
// upper manual as the generator renders it, note 60, key click and leakage off.
void printPercussion ()
{
    std::printf ("\nPercussion (default: soft/normal on, slow, second harmonic), note 60:\n");

    for (Model model : { Model::classic, Model::studio })
    {
        const auto upper = [&] (bool percussion, bool drawbar, double seconds)
        {
            auto organ = std::make_unique<quarbell::Organ> ();
            organ->setOutputTap (quarbell::OutputTap::generator);
            organ->prepare (rate, block);
            quarbell::ParameterValues values;
            values.set (quarbell::ParameterId::rotaryModel, model == Model::studio ? 1.0f : 0.0f);
            values.set (quarbell::ParameterId::keyClickLevel, 0.0f);
            values.set (quarbell::ParameterId::leakageLevel, 0.0f);
            values.set (quarbell::ParameterId::percussion, percussion ? 1.0f : 0.0f);

            for (int k = 0; k < quarbell::numDrawbars; ++k)
                values.set (quarbell::upperDrawbar (k), drawbar && k == 3 ? 0.0f : 8.0f);

            auto settings = values.organSettings ();
            const uint8_t on[3] { 0x90, 60, 100 };
            const quarbell::MidiEvent note { on, 3, 0 };
            std::vector<float> out, left (block), right (block);

            while (out.size () < (size_t) (seconds * rate))
            {
                organ->process (left.data (), right.data (), block, settings, &note, out.empty () ? 1 : 0);
                out.insert (out.end (), left.begin (), left.end ());
            }

            return out;
        };
        const auto peakOf = [] (const std::vector<float>& x, size_t from, size_t to)
        {
            float p = 0.0f;

            for (size_t i = from; i < std::min (to, x.size ()); ++i)
                p = std::max (p, std::abs (x[i]));

            return (double) p;
        };

        const auto drawbar = upper (false, true, 1.0);
        const auto strike = upper (true, false, 2.0);
        const double full = peakOf (drawbar, rate / 2, drawbar.size ());
        const double first = peakOf (strike, 0, rate / 100);
        size_t end = 0;

        for (size_t i = 0; i < strike.size (); ++i)
            if (strike[i] != 0.0f)
                end = i;

        // The last 10 ms that sound, against the strike.
        const double lastLevel = peakOf (strike, end > (size_t) rate / 100 ? end - rate / 100 : 0, end + 1);
        std::printf ("  %-7s strike %+.1f dB re a full 4' drawbar; sounds for %.2f s, its last 10 ms at %.0f dB re the "
                     "strike\n",
            nameOf (model), decibels (first / full), (double) end / rate, decibels (lastLevel / first));
    }
}

//==============================================================================
// The picture: speeds over time, the horn's envelope spectrum and the
// spectrum around the tone, Classic against Studio.

struct Panel
{
    juce::Rectangle<float> area;
    double x0, x1, y0, y1;

    juce::Point<float> at (double x, double y) const
    {
        const double fx = (x - x0) / (x1 - x0), fy = (std::clamp (y, y0, y1) - y0) / (y1 - y0);
        return { area.getX () + (float) fx * area.getWidth (), area.getBottom () - (float) fy * area.getHeight () };
    }
};

void drawPanel (juce::Graphics& g, const Panel& p, const juce::String& title, const juce::String& xLabel,
    const juce::String& yLabel, double xStep, double yStep)
{
    g.setColour (juce::Colours::white);
    g.fillRect (p.area);
    g.setFont (13.0f);

    for (double x = p.x0; x <= p.x1 + 1e-9; x += xStep)
    {
        g.setColour (juce::Colour (0xffe0e0e0));
        g.drawVerticalLine ((int) p.at (x, p.y0).x, p.area.getY (), p.area.getBottom ());
        g.setColour (juce::Colours::black);
        g.drawText (juce::String (x, x == std::floor (x) ? 0 : 1),
            juce::Rectangle<float> (40, 16).withCentre (p.at (x, p.y0).translated (0, 12)),
            juce::Justification::centred);
    }

    for (double y = p.y0; y <= p.y1 + 1e-9; y += yStep)
    {
        g.setColour (juce::Colour (0xffe0e0e0));
        g.drawHorizontalLine ((int) p.at (p.x0, y).y, p.area.getX (), p.area.getRight ());
        g.setColour (juce::Colours::black);
        g.drawText (juce::String (y, 0), juce::Rectangle<float> (p.area.getX () - 46, p.at (p.x0, y).y - 8, 40, 16),
            juce::Justification::centredRight);
    }

    g.setColour (juce::Colours::black);
    g.drawRect (p.area, 1.0f);
    g.setFont (15.0f);
    g.drawText (title, p.area.withHeight (20).translated (0, -24), juce::Justification::centred);
    g.setFont (13.0f);
    g.drawText (xLabel, p.area.withHeight (16).translated (0, p.area.getHeight () + 22), juce::Justification::centred);
    g.saveState ();
    g.addTransform (juce::AffineTransform::rotation (
        -juce::MathConstants<float>::halfPi, p.area.getX () - 60, p.area.getCentreY ()));
    g.drawText (yLabel, juce::Rectangle<float> (p.area.getX () - 60 - 100, p.area.getCentreY () - 8, 200, 16),
        juce::Justification::centred);
    g.restoreState ();
}

void drawCurve (juce::Graphics& g, const Panel& p, const std::vector<double>& xs, const std::vector<double>& ys,
    juce::Colour colour, float width = 2.0f)
{
    juce::Path path;

    for (size_t i = 0; i < xs.size (); ++i)
    {
        const auto pt = p.at (xs[i], ys[i]);

        if (i == 0)
            path.startNewSubPath (pt);
        else
            path.lineTo (pt);
    }

    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (width));
}

void drawLegend (juce::Graphics& g, const Panel& p, const std::vector<std::pair<juce::String, juce::Colour>>& entries)
{
    float y = p.area.getY () + 8;

    for (const auto& [text, colour] : entries)
    {
        g.setColour (colour);
        g.fillRect (p.area.getRight () - 170, y + 6, 22.0f, 3.0f);
        g.setColour (juce::Colours::black);
        g.drawText (
            text, juce::Rectangle<float> (p.area.getRight () - 142, y, 136, 16), juce::Justification::centredLeft);
        y += 18;
    }
}

// The pitch of a drum tone (65.4 Hz, fast, left microphone) over one second
// after the rotors have settled, in cents, every millisecond.
std::vector<double> drumPitchTrace (Model model)
{
    constexpr double hz = 65.4;
    double hornHz = 0.0;
    const auto out = render (model, sine (hz, rate, settled + rate), true, 0.4f, hornHz);
    LowPass4 re1 (hz / 2.0, rate), re2 (hz / 2.0, rate), im1 (hz / 2.0, rate), im2 (hz / 2.0, rate);
    std::vector<double> cents;
    double lastRe = 0.0, lastIm = 0.0;

    for (size_t i = 0; i < out.left.size (); ++i)
    {
        const double phase = 2.0 * pi * hz * (double) i / rate;
        const double re = re2 (re1 (out.left[i] * std::cos (phase)));
        const double im = im2 (im1 (-out.left[i] * std::sin (phase)));

        if (i >= settled && (i - settled) % (rate / 1000) == 0)
        {
            const double step = std::atan2 (im * lastRe - re * lastIm, re * lastRe + im * lastIm);
            cents.push_back (1200.0 * std::log2 (std::max (hz + step * rate / (2.0 * pi), 1e-3) / hz));
        }

        lastRe = re;
        lastIm = im;
    }

    return cents;
}

void writePicture (
    const juce::File& file, const SpeedTrace& trace, const HornSpectrum& classic, const HornSpectrum& studio)
{
    const juce::Colour classicColour (0xffc0392b), studioColour (0xff1f5fa8), drumColour (0xff27ae60);
    juce::Image image (juce::Image::RGB, 1100, 1330, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xfff4f4f4));

    const Panel speeds { { 90, 40, 980, 230 }, 0.0, 34.0, 0.0, 8.0 };
    drawPanel (g, speeds, "Studio rotor speeds: slow, fast at 2 s, slow at 12 s, stop at 22 s", "time (s)",
        "speed (rev/s)", 2.0, 1.0);
    drawCurve (g, speeds, trace.seconds, trace.horn, studioColour);
    drawCurve (g, speeds, trace.seconds, trace.drum, drumColour);
    drawLegend (g, speeds, { { "horn", studioColour }, { "drum", drumColour } });

    std::vector<double> envHz, toneHz;

    for (size_t i = 0; i < studio.envelopeSpectrum.size (); ++i)
        envHz.push_back (0.25 * (double) (i + 1));

    for (size_t i = 0; i < studio.toneSpectrum.size (); ++i)
        toneHz.push_back (-30.0 + 0.25 * (double) i);

    const Panel envelope { { 90, 360, 980, 260 }, 0.0, 20.0, -60.0, 0.0 };
    drawPanel (g, envelope, "Horn amplitude modulation at fast speed: envelope spectrum of a 2093 Hz tone",
        "modulation frequency (Hz)", "dB of mean envelope", 1.0, 10.0);
    drawCurve (g, envelope, envHz, classic.envelopeSpectrum, classicColour);
    drawCurve (g, envelope, envHz, studio.envelopeSpectrum, studioColour);
    drawLegend (g, envelope,
        { { "Classic (rotor " + juce::String (classic.hornHz, 2) + " Hz)", classicColour },
            { "Studio (rotor " + juce::String (studio.hornHz, 2) + " Hz)", studioColour } });

    const Panel tone { { 90, 720, 980, 240 }, -30.0, 30.0, -60.0, 0.0 };
    drawPanel (g, tone, "Spectrum around a 2093 Hz tone at fast speed (left channel)", "offset from 2093 Hz (Hz)",
        "dB of total", 5.0, 10.0);
    drawCurve (g, tone, toneHz, classic.toneSpectrum, classicColour, 1.5f);
    drawCurve (g, tone, toneHz, studio.toneSpectrum, studioColour, 1.5f);
    drawLegend (g, tone, { { "Classic", classicColour }, { "Studio", studioColour } });

    const Panel pitch { { 90, 1040, 980, 240 }, 0.0, 1.0, -60.0, 60.0 };
    drawPanel (g, pitch, "Pitch of a 65.4 Hz tone through the drum at fast speed (left microphone)", "time (s)",
        "cents", 0.1, 20.0);
    std::vector<double> ms;
    const auto classicPitch = drumPitchTrace (Model::classic), studioPitch = drumPitchTrace (Model::studio);

    for (size_t i = 0; i < studioPitch.size (); ++i)
        ms.push_back (0.001 * (double) i);

    drawCurve (g, pitch, ms, classicPitch, classicColour, 1.5f);
    drawCurve (g, pitch, ms, studioPitch, studioColour, 1.5f);
    drawLegend (g, pitch, { { "Classic", classicColour }, { "Studio", studioColour } });

    file.deleteFile ();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    png.writeImageToStream (image, stream);
}

// ---- Through the whole organ, the model chosen by its parameter -------------

// An organ at its default settings with the chosen cabinet, listening to its
// output; MIDI goes in at the start of the next block.
struct OrganRun
{
    explicit OrganRun (Model model)
    {
        organ->prepare (rate, block);
        set (quarbell::ParameterId::rotaryModel, model == Model::studio ? 1.0f : 0.0f);
    }

    void set (quarbell::ParameterId id, float value)
    {
        values.set (id, value);
        settings = values.organSettings ();
    }

    void send (uint8_t status, uint8_t data1, uint8_t data2) { pending.push_back ({ status, data1, data2 }); }

    // Renders seconds of blocks; calls after (block end in seconds) after each.
    Stereo run (double seconds, const std::function<void (double)>& after = {})
    {
        Stereo out;
        std::vector<float> left (block), right (block);

        for (int b = 0; b < (int) (seconds * rate / block); ++b)
        {
            std::vector<quarbell::MidiEvent> events;

            for (const auto& m : pending)
                events.push_back ({ m.data (), 3, 0 });

            organ->process (left.data (), right.data (), block, settings, events.data (), (int) events.size ());
            pending.clear ();
            out.left.insert (out.left.end (), left.begin (), left.end ());
            out.right.insert (out.right.end (), right.begin (), right.end ());
            clock += (double) block / rate;

            if (after)
                after (clock);
        }

        return out;
    }

    const quarbell::StudioRotary& studio () const { return organ->rotaryCabinet ().studioModel (); }

    std::unique_ptr<quarbell::Organ> organ = std::make_unique<quarbell::Organ> ();
    quarbell::ParameterValues values;
    quarbell::OrganSettings settings = values.organSettings ();
    std::vector<std::array<uint8_t, 3>> pending;
    double clock = 0.0;
};

void printThroughTheOrgan ()
{
    using quarbell::ParameterId;
    using quarbell::StudioRotary;
    std::printf ("\nThrough the whole organ, the model chosen by rotaryModel (default settings, 888000000):\n");

    for (Model model : { Model::classic, Model::studio })
    {
        OrganRun chord (model);
        chord.set (ParameterId::FastLeslie, 1.0f);

        for (uint8_t note : { 60, 64, 67 })
            chord.send (0x90, note, 100);

        const auto out = chord.run (14.0);
        const size_t end = out.left.size ();
        std::printf ("  %-7s C4-E4-G4 fast: L/R correlation %.2f", nameOf (model),
            correlation (out.left, out.right, settled, end));

        if (model == Model::classic)
        {
            std::printf ("\n");
            continue;
        }

        // The horn on a 2093 Hz wheel (C7, 8' alone), the drum on low wheels.
        const auto single = [] (uint8_t note, float mix)
        {
            OrganRun r (Model::studio);

            for (int k = 0; k < quarbell::numDrawbars; ++k)
                r.set (quarbell::upperDrawbar (k), k == 2 ? 0.0f : 8.0f);

            r.set (ParameterId::leakageLevel, 0.0f);
            r.set (ParameterId::keyClickLevel, 0.0f);
            r.set (ParameterId::reverbMix, 0.0f);
            r.set (ParameterId::leslieHQBass, mix);
            r.set (ParameterId::FastLeslie, 1.0f);
            r.send (0x90, note, 100);
            return r.run (14.0);
        };

        const auto horn = single (96, 1.0f);
        const auto env = toneEnvelope (horn.left, hornTone, rate, 120.0);
        const size_t n = env.size () - settled;
        double mean = 0.0;

        for (size_t i = settled; i < env.size (); ++i)
            mean += env[i] / (double) n;

        std::printf (", horn modulation at 1x %.1f dB, at 2x %.1f dB; drum depth",
            decibels (componentAmplitude (env, settled, n, StudioRotary::hornFastHz, rate) / mean),
            decibels (componentAmplitude (env, settled, n, 2.0 * StudioRotary::hornFastHz, rate) / mean));

        for (const auto& [note, hz] : { std::pair<uint8_t, double> { 36, 65.4 }, { 48, 130.8 }, { 60, 261.6 } })
        {
            const auto drum = single (note, 0.0f);
            std::printf (" %.0f Hz %.1f dB", hz,
                modulationDepthDb (
                    toneEnvelope (drum.left, hz, rate, std::min (40.0, hz / 2.0)), settled, drum.left.size ()));
        }

        std::printf ("\n");
    }

    // Run-up and brake from the modulation wheel.
    OrganRun wheel (Model::studio);
    wheel.send (0x90, 60, 100);
    wheel.run (1.0);
    wheel.send (0xb0, 1, 127);
    double hornAt = -1.0, drumAt = -1.0, restAt = -1.0;
    const double start = wheel.clock;
    wheel.run (12.0,
        [&] (double t)
        {
            if (hornAt < 0.0 && wheel.studio ().hornSpeedHz () >= 0.9 * StudioRotary::hornFastHz)
                hornAt = t - start;
            if (drumAt < 0.0 && wheel.studio ().drumSpeedHz () >= 0.9 * StudioRotary::drumFastHz)
                drumAt = t - start;
        });
    wheel.send (0xb0, 1, 64);
    const double brake = wheel.clock;
    wheel.run (12.0,
        [&] (double t)
        {
            if (restAt < 0.0 && wheel.studio ().hornSpeedHz () == 0.0 && wheel.studio ().drumSpeedHz () == 0.0)
                restAt = t - brake;
        });
    std::printf ("  Studio, wheel to 127: horn at 90 %% of fast after %.2f s, drum after %.2f s; wheel to 64 "
                 "(stop): both at rest after %.2f s\n",
        hornAt, drumAt, restAt);
}
} // namespace

// Integrated loudness (BS.1770-4) and sample peak of WAV files.
int printLoudness (int count, char** paths)
{
    for (int k = 0; k < count; ++k)
    {
        wav::Audio audio;

        if (!wav::read (paths[k], audio))
        {
            std::fprintf (stderr, "rotary_measure: cannot read %s\n", paths[k]);
            return 1;
        }

        float peak = 0.0f;

        for (const auto* channel : { &audio.left, &audio.right })
            for (float v : *channel)
                peak = std::max (peak, std::abs (v));

        std::printf ("%-40s %7.2f LUFS  peak %6.2f dBFS\n", paths[k],
            loudness::integratedLufs (audio.left, audio.right, audio.rate), decibels (peak));
    }

    return 0;
}

constexpr const char* usage = "usage: rotary_measure [FILE.png]\n"
                              "       rotary_measure --loudness FILE.wav...\n"
                              "       rotary_measure --figures [PEER]\n"
                              "       rotary_measure --stimuli FOLDER\n"
                              "\n"
                              "Measures the Classic and Studio rotary-speaker models at 48000 Hz and prints\n"
                              "the figures (stereo correlation, horn and drum modulation, the motors, the\n"
                              "level); FILE.png also gets a picture of the speeds and modulation spectra.\n"
                              "  --loudness FILE.wav...  integrated loudness (LUFS) and peak of renders\n"
                              "  --figures [PEER]        the table of docs/rotary-models.md; PEER is a folder\n"
                              "                          of a peer cabinet's renders of the stimuli\n"
                              "  --stimuli FOLDER        writes those stimuli (mono, 48000 Hz)\n"
                              "  -h, --help              prints this\n";

int main (int argc, char** argv)
{
    const std::string first = argc > 1 ? argv[1] : "";

    if (first == "--help" || first == "-h")
    {
        std::fputs (usage, stdout);
        return 0;
    }

    // Anything else with a dash is a mistake, not a picture's name.
    if (!first.empty () && first[0] == '-' && first != "--loudness" && first != "--stimuli" && first != "--figures")
    {
        std::fprintf (stderr, "rotary_measure: unknown option '%s'\n%s", first.c_str (), usage);
        return 2;
    }

    if (first == "--stimuli" && argc != 3)
    {
        std::fprintf (stderr, "rotary_measure: --stimuli needs one folder\n%s", usage);
        return 2;
    }

    if (argc > 1 && std::string (argv[1]) == "--loudness")
        return printLoudness (argc - 2, argv + 2);

    if (argc > 2 && std::string (argv[1]) == "--stimuli")
    {
        writeStimuli (argv[2]);
        return 0;
    }

    if (argc > 1 && std::string (argv[1]) == "--figures")
    {
        // Classic, Studio and, from a folder of its renders, a peer.
        Figures f[3] { ownFigures (Model::classic), ownFigures (Model::studio) };
        const char* names[3] { "Classic", "Studio", "peer" };
        const bool peer = argc > 2 && peerFigures (argv[2], f[2]);

        if (argc > 2 && !peer)
            std::fprintf (stderr, "rotary_measure: the peer's renders in %s are incomplete\n", argv[2]);

        printFigures (names, f, peer ? 3 : 2);
        printPercussion ();
        return 0;
    }

    juce::ScopedJuceInitialiser_GUI gui;

    std::printf ("Rotary speaker models at %d Hz\n\n", rate);

    // Stereo image and level over a held chord.
    const auto chord = organChord (runLength);
    const auto sineChord = heldChord ({ 60, 64, 67 }, rate, runLength);
    std::printf ("Held chord C4 E4 G4, drawbars 888000000, default horn/bass mix 0.4:\n");
    double levelClassic[2] {}, levelStudio[2] {};

    for (Model model : { Model::classic, Model::studio })
    {
        for (bool fast : { false, true })
        {
            double hornHz = 0.0;
            const auto out = render (model, chord, fast, 0.4f, hornHz);
            const auto low = lowPassed (out.left, 700.0, rate), lowRight = lowPassed (out.right, 700.0, rate);
            const auto sines = render (model, sineChord, fast, 0.4f, hornHz);
            const double level = rms (out.left, settled, runLength) + rms (out.right, settled, runLength);
            (model == Model::classic ? levelClassic : levelStudio)[fast ? 1 : 0] = level;
            std::printf ("  %-7s %-4s  correlation L/R %+.2f (below 700 Hz %+.2f, nine-sine chord %+.2f)\n",
                nameOf (model), fast ? "fast" : "slow", correlation (out.left, out.right, settled, runLength),
                correlation (low, lowRight, settled, runLength),
                correlation (sines.left, sines.right, settled, runLength));
        }
    }

    std::printf ("  level Studio / Classic: slow %.2f (%+.1f dB), fast %.2f (%+.1f dB)\n\n",
        levelStudio[0] / levelClassic[0], decibels (levelStudio[0] / levelClassic[0]), levelStudio[1] / levelClassic[1],
        decibels (levelStudio[1] / levelClassic[1]));

    std::printf ("Studio correlation L/R against the microphone angle (organ chord, fast):\n ");

    for (float angle : { 0.0f, 60.0f, 90.0f, 120.0f, 150.0f, 180.0f })
    {
        double hornHz = 0.0;
        const auto out = render (Model::studio, chord, true, 0.4f, hornHz, angle);
        std::printf (" %g deg %+.2f,", (double) angle, correlation (out.left, out.right, settled, runLength));
    }

    std::printf ("\n\n");

    // The horn.
    HornSpectrum fastSpectra[2];

    for (Model model : { Model::classic, Model::studio })
    {
        for (bool fast : { false, true })
        {
            const auto h = hornSpectrum (model, fast);
            std::printf ("%-7s horn %-4s (rotor %.2f Hz), 2093 Hz tone: envelope modulation at 1x %.1f dB, at 2x %.1f "
                         "dB of the mean\n",
                nameOf (model), fast ? "fast" : "slow", h.hornHz, h.am1, h.am2);

            if (fast)
            {
                std::printf ("        spectrum (dB of total): -2x %.1f  -1x %.1f  carrier %.1f  +1x %.1f  +2x %.1f\n",
                    h.lines[0], h.lines[1], h.lines[2], h.lines[3], h.lines[4]);
                fastSpectra[model == Model::classic ? 0 : 1] = h;
            }
        }
    }

    std::printf ("\nDrum alone (mix 0), envelope depth max/min on the left (dB):\n");

    for (Model model : { Model::classic, Model::studio })
        for (bool fast : { false, true })
        {
            std::printf ("  %-7s %-4s", nameOf (model), fast ? "fast" : "slow");

            for (double hz : { 65.4, 130.8, 261.6, 523.3 })
                std::printf ("  %.0f Hz %.1f", hz, drumDepth (model, hz, fast));

            std::printf ("\n");
        }

    // The motors.
    const auto trace = speedTrace ();
    using quarbell::StudioRotary;
    std::printf ("\nStudio motors (slow -> fast at 2 s, -> slow at 12 s, stop at 22 s):\n");
    std::printf ("  horn 90 %% of fast %.2f s after the switch, drum %.2f s\n",
        firstTime (trace, trace.horn, 2.0, [] (double v) { return v >= 0.9 * StudioRotary::hornFastHz; }),
        firstTime (trace, trace.drum, 2.0, [] (double v) { return v >= 0.9 * StudioRotary::drumFastHz; }));
    std::printf ("  back to within 10 %% of slow: horn %.2f s, drum %.2f s\n",
        firstTime (trace, trace.horn, 12.0, [] (double v) { return v <= 1.1 * StudioRotary::hornSlowHz; }),
        firstTime (trace, trace.drum, 12.0, [] (double v) { return v <= 1.1 * StudioRotary::drumSlowHz; }));
    std::printf ("  at rest after stop: horn %.2f s, drum %.2f s\n",
        firstTime (trace, trace.horn, 22.0, [] (double v) { return v == 0.0; }),
        firstTime (trace, trace.drum, 22.0, [] (double v) { return v == 0.0; }));

    printThroughTheOrgan ();

    if (argc > 1)
    {
        const auto file = juce::File::getCurrentWorkingDirectory ().getChildFile (argv[1]);
        writePicture (file, trace, fastSpectra[0], fastSpectra[1]);
        std::printf ("\nwrote %s\n", file.getFullPathName ().toRawUTF8 ());
    }

    return 0;
}
