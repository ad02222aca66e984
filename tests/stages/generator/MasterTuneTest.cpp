// Master tune: every wheel's pitch moves by masterTune / 440, as a change of
// the motor's speed would move it.

#include "Spectrum.h"

#include <MeasureFrequency.h>
#include <stages/generator/ToneGenerator.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using quarbell::Frame;
using quarbell::GeneratorBlockSettings;
using quarbell::ToneGenerator;

// A generator playing upper-manual keys through the listed drawbars, leakage
// off unless asked for, no percussion, no click.
struct TunedPlayer
{
    TunedPlayer (int sampleRate, std::initializer_list<int> drawbars, float leakage = 0.0f)
        : rate (sampleRate)
    {
        generator->prepare (rate, 512);
        settings.releaseStep = generator->releaseStep ();
        settings.keyClickStep = generator->keyClickStep (1.0f);
        settings.percDecayFactor = generator->percussionDecayFactor (false);
        settings.leakage = leakage;

        for (int k : drawbars)
            settings.upperGain[k] = 1.0f;
    }

    void press (int note) { generator->noteOn (note, 1, note, 1.0f, false); }

    // Renders in blocks of blockSize; the upper manual's bus.
    std::vector<float> render (int samples, int blockSize = 512)
    {
        std::vector<float> upper ((size_t) samples), lower ((size_t) samples);

        for (int done = 0; done < samples; done += blockSize)
        {
            const int n = std::min (blockSize, samples - done);
            generator->process (Frame { upper.data () + done, n, rate }, Frame { lower.data () + done, n, rate },
                Frame { nullptr, 0, rate }, settings);
        }

        return upper;
    }

    int rate;
    std::unique_ptr<ToneGenerator> generator = std::make_unique<ToneGenerator> ();
    GeneratorBlockSettings settings;
};

double measuredHz (const std::vector<float>& x, int rate)
{
    // From 0.1 s on: the contacts have closed.
    return quarbell::test::measureFrequency (x.data (), rate / 10, (int) x.size (), rate);
}

// A note whose 16' drawbar sounds this wheel.
int noteOfWheel (int wheel)
{
    return wheel + 36;
}
} // namespace

TEST (MasterTune, A4At442MeasuresWithinFiveHundredthsOfAHertz)
{
    for (int rate : { 44100, 48000, 96000 })
    {
        SCOPED_TRACE (rate);
        TunedPlayer player (rate, { 2 }, 0.2f); // the 8' alone, leakage as set by default
        player.settings.masterTune = 442.0f;
        player.press (69);
        EXPECT_NEAR (measuredHz (player.render (3 * rate), rate), 442.0, 0.05);
    }
}

// Each wheel sounds its own frequency times masterTune / 440, low and high
// wheels alike, at a rate whose loops are a shade sharp (44.1 kHz) and at one
// whose are not.
TEST (MasterTune, EveryWheelMovesByTheSameRatio)
{
    for (int rate : { 44100, 48000 })
    {
        for (int wheel : { 0, 9, 45, 90 })
        {
            for (float tune : { 430.0f, 450.0f })
            {
                SCOPED_TRACE (testing::Message () << rate << " Hz, wheel " << wheel << ", tune " << tune);
                TunedPlayer player (rate, { 0 });
                player.settings.masterTune = tune;
                player.press (noteOfWheel (wheel));
                const double expected = quarbell::wheelFrequency (wheel) * tune / 440.0;
                EXPECT_NEAR (measuredHz (player.render (4 * rate), rate) / expected, 1.0, 5e-5);
            }
        }
    }
}

// A tune beyond the range plays at its nearer end; one that is not a number
// plays the loops as they are.
TEST (MasterTune, ATuneOutOfRangeTakesTheNearerEnd)
{
    const auto play = [] (float tune)
    {
        TunedPlayer player (48000, { 0, 2, 4, 8 }, 0.2f);
        player.settings.masterTune = tune;
        player.press (57);
        return player.render (3000);
    };

    EXPECT_EQ (play (500.0f), play (450.0f));
    EXPECT_EQ (play (-3.0f), play (430.0f));
    EXPECT_EQ (play (std::numeric_limits<float>::quiet_NaN ()), play (440.0f));
    EXPECT_EQ (play (std::numeric_limits<float>::infinity ()), play (450.0f));
}

// The wheels whose loops hold whole cycles exactly, low to high: whatever
// the output has besides the sine comes from reading them between samples.
// It must stay far below the leakage (-54 dB at the default level).
TEST (MasterTune, ReadingBetweenSamplesAddsNothingNearTheLeakageLevel)
{
    double worst = -1000.0;

    for (int rate : { 44100, 48000, 96000 })
    {
        const auto& tables = *quarbell::tonewheelTablesForRate (rate);
        int wheelsMeasured = 0;

        for (int wheel = 0; wheel < quarbell::numTonewheels; ++wheel)
        {
            const double cycles = tables.length[wheel] * quarbell::wheelFrequency (wheel) / rate;

            if (std::abs (cycles - std::round (cycles)) > 1e-9)
                continue;

            ++wheelsMeasured;

            for (float tune : { 430.0f, 442.0f, 450.0f })
            {
                SCOPED_TRACE (testing::Message () << rate << " Hz, wheel " << wheel << ", tune " << tune);
                TunedPlayer player (rate, { 0 });
                player.settings.masterTune = tune;
                player.press (noteOfWheel (wheel));
                const auto x = player.render (16000);
                const double perSample = quarbell::wheelFrequency (wheel) * tune / 440.0 / rate;
                const double residue = quarbell::test::residueBelowSineDb (x, 2000, x.size (), perSample);
                EXPECT_LT (residue, -90.0);
                worst = std::max (worst, residue);
            }
        }

        EXPECT_GE (wheelsMeasured, 6) << rate << " Hz";
    }

    RecordProperty ("worst_residue_db", std::to_string (worst));
    std::printf ("worst residue beside the wheel's sine: %.1f dB\n", worst);
}

// Each reader on a plain sine, up to the top of its band: for the eight taps
// the top wheel (5924 Hz) tuned to 450 Hz at 44.1 kHz, 0.137 of the rate.
template <typename Kernel> double worstReadError (const Kernel& kernel, std::initializer_list<double> frequencies)
{
    constexpr int before = Kernel::before;
    double worst = 0.0;

    for (double cycles : frequencies)
    {
        float window[Kernel::taps];

        for (int start = 0; start < 40; ++start)
        {
            for (int k = 0; k < Kernel::taps; ++k)
                window[k] = (float) std::sin (2.0 * M_PI * cycles * (start + k - before));

            EXPECT_EQ (quarbell::readBetween (window, 0, kernel), window[before]);

            for (uint32_t step = 0; step < 1000; ++step)
            {
                const uint32_t fraction = 12345u + step * 4294967u; // across the whole sample
                const double at = start + fraction / 4294967296.0;
                const double exact = std::sin (2.0 * M_PI * cycles * at);
                worst = std::max (worst, std::abs (quarbell::readBetween (window, fraction, kernel) - exact));
            }
        }
    }

    return 20.0 * std::log10 (worst);
}

TEST (MasterTune, TheReadersFollowASineBetweenItsSamples)
{
    const double narrow = worstReadError (quarbell::narrowReadKernel (), { 0.0005, 0.005, 0.015, 0.025, 0.03 });
    const double wide = worstReadError (quarbell::wideReadKernel (), { 0.001, 0.02, 0.07, 0.11, 0.137 });
    EXPECT_LT (narrow, -100.0);
    EXPECT_LT (wide, -100.0);
    std::printf ("worst error of a read between samples: %.1f dB (four taps), %.1f dB (eight)\n", narrow, wide);
}

// A change of tune continues every wheel from where it is: the sine fitted
// just before a change and the one fitted just after meet in phase. Wheels
// with loops of whole cycles, read at their own frequency times the tune.
TEST (MasterTune, AChangeMidSongContinuesTheWheels)
{
    constexpr int rate = 48000, block = 128, fit = 256;
    const float tunes[] { 440.0f, 450.0f, 430.0f, 441.5f, 440.0f };

    for (int wheel : { 57, 69, 81 })
    {
        TunedPlayer player (rate, { 2 });
        player.press (wheel + 24); // its 8'
        player.render (4800, block);

        std::vector<float> x;

        for (float tune : tunes)
        {
            player.settings.masterTune = tune;
            const auto part = player.render (40 * block + 17, block);
            x.insert (x.end (), part.begin (), part.end ());
        }

        for (size_t change = 1; change < std::size (tunes); ++change)
        {
            SCOPED_TRACE (testing::Message ()
                << "wheel " << wheel << ", " << tunes[change - 1] << " to " << tunes[change] << " Hz");
            const size_t at = change * (40 * block + 17);
            const double hz = quarbell::wheelFrequency (wheel) / rate / 440.0;
            const double before = quarbell::test::sinePhaseAt (x, at - fit, at, hz * tunes[change - 1], at);
            const double after = quarbell::test::sinePhaseAt (x, at, at + fit, hz * tunes[change], at);
            const double jump = std::remainder (after - before, 2.0 * M_PI);

            // Back at 440 a wheel may be up to 2^-14 sample per sample off its
            // pitch while it makes up its fraction of a sample.
            EXPECT_LT (std::abs (jump), tunes[change] == 440.0f ? 0.01 : 0.001);
        }
    }
}

// Back at 440 the wheels make up their fraction of a sample at a tenth of a
// cent and then play their loops sample by sample again, as if never tuned.
TEST (MasterTune, BackAt440TheWheelsReturnToWholeSamples)
{
    constexpr int rate = 44100;
    TunedPlayer player (rate, { 2 });
    player.press (69); // wheel 45
    player.settings.masterTune = 443.3f;
    player.render (3000);

    player.settings.masterTune = 440.0f;
    player.render (9000); // 0.2 s

    for (int w = 0; w < quarbell::numTonewheels; ++w)
        ASSERT_EQ (player.generator->wheelFraction (w), 0u) << "wheel " << w;

    const auto& t = player.generator->tables ();
    const int wheel = 45;
    const int32_t from = player.generator->wheelPosition (wheel) - t.start[wheel];
    const auto x = player.render (2000, 100);

    for (int i = 0; i < 2000; ++i)
    {
        const float s = t.samples[t.start[wheel] + (from + i) % t.length[wheel]];
        ASSERT_EQ (x[(size_t) i], (float) (s * 0.08)) << "sample " << i;
    }
}

// Contacts and percussion keep their timing and their wheels at any tune.
TEST (MasterTune, ContactsAndPercussionKeepWorking)
{
    constexpr int rate = 48000;

    for (float tune : { 430.0f, 445.0f })
    {
        SCOPED_TRACE (tune);
        {
            TunedPlayer player (rate, { 1 }); // the 5 1/3' closes after 57 samples
            player.settings.masterTune = tune;
            player.press (60);
            const auto x = player.render (200);
            EXPECT_TRUE (std::all_of (x.begin (), x.begin () + 57, [] (float v) { return v == 0.0f; }));
            EXPECT_NE (x[57], 0.0f);
        }
        {
            TunedPlayer player (rate, {}); // every drawbar in: the percussion alone
            player.settings.masterTune = tune;
            player.settings.percussionOn = true;
            player.settings.percDrawbar = 3; // the 4' of note 60: wheel 48
            player.press (60);
            const auto x = player.render (rate / 4);
            const double expected = quarbell::wheelFrequency (48) * tune / 440.0;
            EXPECT_NEAR (quarbell::test::measureFrequency (x.data (), 0, (int) x.size (), rate), expected, 0.1);

            double early = 0.0, late = 0.0;
            for (size_t i = 0; i < 2400; ++i)
            {
                early += (double) x[i] * x[i];
                late += (double) x[x.size () - 2400 + i] * x[x.size () - 2400 + i];
            }
            EXPECT_LT (late, 0.5 * early);
        }
    }
}
