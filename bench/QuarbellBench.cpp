// Cost of the organ as real-time factors: seconds of audio rendered per second
// of CPU (the x_realtime counter). Run pinned to one core (scripts/bench).

#include "StageFrames.h"
#include <AllocationCounter.h>
#include <Organ.h>
#include <ParameterValues.h>
#include <stages/drive/DriveCurves.h>
#include <stages/drive/PreampDrive.h>
#include <stages/generator/ToneGenerator.h>
#include <stages/generator/Tonewheels.h>
#include <stages/reverb/Reverb.h>
#include <stages/rotary/RotarySpeaker.h>
#include <stages/rotary/StudioRotary.h>
#include <stages/scanner/VibratoChorus.h>
#include <tables/FilterSets.h>

#include <benchmark/benchmark.h>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{
using Tap = quarbell::OutputTap;

constexpr double sampleRate = 48000.0;
constexpr int defaultBlock = 512;

// Denormals flushed to zero while measuring, as audio threads run.
class NoDenormals
{
public:
    NoDenormals () noexcept
    {
#if defined(__SSE__) || defined(__x86_64__)
        saved = _mm_getcsr ();
        _mm_setcsr (saved | 0x8040u); // flush to zero, denormals are zero
#elif defined(__aarch64__)
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(saved));
        const uint64_t flushing = saved | (1ull << 24);
        __asm__ __volatile__("msr fpcr, %0" : : "r"(flushing));
#endif
    }

    ~NoDenormals ()
    {
#if defined(__SSE__) || defined(__x86_64__)
        _mm_setcsr (saved);
#elif defined(__aarch64__)
        __asm__ __volatile__("msr fpcr, %0" : : "r"(saved));
#endif
    }

private:
#if defined(__aarch64__)
    uint64_t saved = 0;
#else
    unsigned saved = 0;
#endif
};

void setRealtimeCounter (benchmark::State& state, int samplesPerIteration)
{
    state.counters["x_realtime"] = benchmark::Counter (
        (double) samplesPerIteration / sampleRate * (double) state.iterations (), benchmark::Counter::kIsRate);
}

std::vector<uint8_t> noteOn (int channel, int note)
{
    return { (uint8_t) (0x90 | (channel - 1)), (uint8_t) note, 100 };
}

// The organ as a host drives it: parameters set through their normalised
// values, one settings snapshot per block.
struct Organ
{
    explicit Organ (int blockSize, Tap tap = Tap::output)
        : organ (std::make_unique<quarbell::Organ> ())
        , left ((size_t) blockSize)
        , right ((size_t) blockSize)
    {
        organ->setOutputTap (tap);
        organ->prepare (sampleRate, blockSize);
    }

    void set (const char* id, float valueInOwnRange)
    {
        parameters.set (static_cast<quarbell::ParameterId> (quarbell::parameterIndex (id)), valueInOwnRange);
        settings = parameters.organSettings ();
    }

    // All drawbars out, percussion, C3 on both manuals, fast speaker, half reverb.
    void everythingOn ()
    {
        for (int k = 0; k < quarbell::numDrawbars; ++k)
        {
            set (("drawbar" + std::to_string (k)).c_str (), 0.0f);
            set (("lowdrawbar" + std::to_string (k)).c_str (), 0.0f);
        }

        set ("percussion", 1.0f);
        set ("vcUpOnOff", 1.0f);
        set ("vcDownOnOff", 1.0f);
        set ("vcMode", 5.0f);
        set ("FastLeslie", 1.0f);
        set ("reverbMix", 0.5f);
    }

    // upperKeys on channel 1 from note 36 up, then four lower keys on channel
    // 2. Keys beyond the 64 slots find no slot. Renders three seconds, so the
    // rotor has reached its speed and the reverb is full.
    void holdKeys (int upperKeys, int lowerKeys)
    {
        std::vector<std::vector<uint8_t>> messages;

        for (int n = 0; n < upperKeys; ++n)
            messages.push_back (noteOn (1, 36 + n));

        for (int n = 0; n < lowerKeys; ++n)
            messages.push_back (noteOn (2, 48 + 4 * n));

        std::vector<quarbell::MidiEvent> events;

        for (const auto& m : messages)
            events.push_back ({ m.data (), (int32_t) m.size (), 0 });

        const int blockSize = (int) left.size ();

        for (int done = 0; done < 3 * (int) sampleRate; done += blockSize)
            process (done == 0 ? events.data () : nullptr, done == 0 ? (int) events.size () : 0);
    }

    void process (const quarbell::MidiEvent* events = nullptr, int numEvents = 0) noexcept
    {
        organ->process (left.data (), right.data (), (int) left.size (), settings, events, numEvents);
    }

    std::unique_ptr<quarbell::Organ> organ;
    quarbell::ParameterValues parameters;
    quarbell::OrganSettings settings = parameters.organSettings ();
    std::vector<float> left, right;
};

void runChain (benchmark::State& state, Organ& organ, int blockSize)
{
    NoDenormals noDenormals;

    for (auto _ : state)
    {
        organ.process ();
        benchmark::DoNotOptimize (organ.left.data ());
        benchmark::ClobberMemory ();
    }

    setRealtimeCounter (state, blockSize);
}

// The whole chain, everything on; argument: held upper keys (plus four lower).
void BM_EverythingOn (benchmark::State& state)
{
    Organ organ (defaultBlock);
    organ.everythingOn ();
    organ.holdKeys ((int) state.range (0), 4);
    runChain (state, organ, defaultBlock);
}
BENCHMARK (BM_EverythingOn)->ArgName ("keys")->Arg (0)->Arg (1)->Arg (4)->Arg (10)->Arg (64);

// The same with the Studio cabinet in place of the Classic one.
void BM_EverythingOnStudio (benchmark::State& state)
{
    Organ organ (defaultBlock);
    organ.everythingOn ();
    organ.set ("rotaryModel", 1.0f);
    organ.holdKeys ((int) state.range (0), 4);
    runChain (state, organ, defaultBlock);
}
BENCHMARK (BM_EverythingOnStudio)->ArgName ("keys")->Arg (0)->Arg (10)->Arg (64);

// The whole chain with the default parameters.
void BM_Defaults (benchmark::State& state)
{
    Organ organ (defaultBlock);
    organ.holdKeys ((int) state.range (0), 4);
    runChain (state, organ, defaultBlock);
}
BENCHMARK (BM_Defaults)->ArgName ("keys")->Arg (0)->Arg (1)->Arg (4)->Arg (10)->Arg (64);

// Everything on, ten keys, with this many controller messages per block
// spread over it (drawbars of both manuals, the swell, the volume), against
// the same without them. Every message moves its parameter: successive
// blocks send two different sets of positions.
void BM_Controllers (benchmark::State& state)
{
    Organ organ (defaultBlock);
    organ.everythingOn ();
    organ.holdKeys (10, 4);

    const int count = (int) state.range (0);
    const int numbers[] { 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 11, 7 };
    std::vector<std::vector<uint8_t>> messages[2];
    std::vector<quarbell::MidiEvent> events[2];

    for (int set = 0; set < 2; ++set)
    {
        for (int i = 0; i < count; ++i)
            messages[set].push_back ({ 0xb0, (uint8_t) numbers[i % 20], (uint8_t) (90 + 10 * set + i % 20 + i / 20) });

        for (int i = 0; i < count; ++i)
            events[set].push_back ({ messages[set][(size_t) i].data (), 3, i * defaultBlock / std::max (count, 1) });
    }

    NoDenormals noDenormals;
    int set = 0;

    for (auto _ : state)
    {
        organ.process (events[set].data (), count);
        set = 1 - set;
        benchmark::DoNotOptimize (organ.left.data ());
        benchmark::ClobberMemory ();
    }

    setRealtimeCounter (state, defaultBlock);
}
BENCHMARK (BM_Controllers)->ArgName ("per_block")->Arg (0)->Arg (64);

// Everything on, ten keys, by host block size.
void BM_EverythingOnBlock (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    Organ organ (blockSize);
    organ.everythingOn ();
    organ.holdKeys (10, 4);
    runChain (state, organ, blockSize);
}
BENCHMARK (BM_EverythingOnBlock)->ArgName ("block")->Arg (32)->Arg (128)->Arg (512)->Arg (2048);

// Everything on, ten keys, leaving the chain after a stage: the differences
// between neighbouring taps are the cost of each stage in place.
void BM_EverythingOnTap (benchmark::State& state)
{
    Organ organ (defaultBlock, (Tap) state.range (0));
    organ.everythingOn ();
    organ.holdKeys (10, 4);
    runChain (state, organ, defaultBlock);
}
BENCHMARK (BM_EverythingOnTap)
    ->ArgName ("tap")
    ->Arg ((int) Tap::generator)
    ->Arg ((int) Tap::scanner)
    ->Arg ((int) Tap::drive)
    ->Arg ((int) Tap::reverb)
    ->Arg ((int) Tap::output);

// ---- Stages alone -----------------------------------------------------------

// A busy test signal for the effect stages: a few partials at moderate level.
std::vector<float> testSignal (int numSamples, double baseHz)
{
    std::vector<float> signal ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        double v = 0.0;

        for (int h = 1; h <= 6; ++h)
            v += 0.08 / h * std::sin (2.0 * M_PI * baseHz * h * i / sampleRate);

        signal[(size_t) i] = (float) v;
    }

    return signal;
}

// The generator with percussion; argument: held upper keys (plus four lower).
// The percussion is kept sounding (decay factor 1) so its cost stays in.
void BM_StageGenerator (benchmark::State& state)
{
    quarbell::ToneGenerator generator;
    generator.prepare (sampleRate, defaultBlock);

    for (int n = 0; n < (int) state.range (0); ++n)
        generator.noteOn (36 + n, 1, 36 + n, 1.0f, true);

    for (int n = 0; n < 4; ++n)
        generator.noteOn (48 + 4 * n, 2, 48 + 4 * n, 1.0f, true);

    quarbell::GeneratorBlockSettings settings;

    for (int k = 0; k < quarbell::numDrawbars; ++k)
        settings.upperGain[k] = settings.lowerGain[k] = quarbell::ToneGenerator::drawbarGain (0.0f);

    settings.releaseStep = generator.releaseStep ();
    settings.keyClickStep = generator.keyClickStep (1.0f);
    settings.percDecayFactor = 1.0f;
    settings.percDrawbar = 3;
    settings.percussionOn = true;

    std::vector<float> upper (defaultBlock), lower (defaultBlock);
    NoDenormals noDenormals;

    for (int i = 0; i < 200; ++i)
        generator.process (quarbell::test::frameOf (upper.data (), defaultBlock),
            quarbell::test::frameOf (lower.data (), defaultBlock), {}, settings);

    for (auto _ : state)
    {
        generator.process (quarbell::test::frameOf (upper.data (), defaultBlock),
            quarbell::test::frameOf (lower.data (), defaultBlock), {}, settings);
        benchmark::DoNotOptimize (upper.data ());
        benchmark::ClobberMemory ();
    }

    setRealtimeCounter (state, defaultBlock);
}
BENCHMARK (BM_StageGenerator)->ArgName ("keys")->Arg (0)->Arg (1)->Arg (4)->Arg (10)->Arg (64);

// Scanner C3 on both manuals.
void BM_StageScanner (benchmark::State& state)
{
    quarbell::VibratoChorus upperScanner, lowerScanner;
    upperScanner.prepare (sampleRate, defaultBlock);
    lowerScanner.prepare (sampleRate, defaultBlock);
    const auto source = testSignal (defaultBlock, 261.6);
    std::vector<float> upper (source), lower (source);
    const auto setting = quarbell::vibratoSetting (5.0f);
    NoDenormals noDenormals;

    for (auto _ : state)
    {
        std::copy (source.begin (), source.end (), upper.begin ());
        std::copy (source.begin (), source.end (), lower.begin ());
        upperScanner.Apply ({ upper.data (), defaultBlock, (int) sampleRate }, setting);
        lowerScanner.Apply ({ lower.data (), defaultBlock, (int) sampleRate }, setting);
        benchmark::DoNotOptimize (upper.data ());
        benchmark::ClobberMemory ();
    }

    setRealtimeCounter (state, defaultBlock);
}
BENCHMARK (BM_StageScanner);

// Manual sum, preamp filter, low cut and both tube curves.
void BM_StagePreampDrive (benchmark::State& state)
{
    quarbell::PreampDrive drive;
    drive.useFilterSets (quarbell::filterSet (quarbell::FilterFamily::preamp, (int) sampleRate),
        quarbell::filterSet (quarbell::FilterFamily::lowCut, (int) sampleRate));
    const auto source = testSignal (defaultBlock, 130.8);
    std::vector<float> upper (source), lower (source);
    const float leslieGain = (float) state.range (0) / 100.0f;
    NoDenormals noDenormals;

    for (auto _ : state)
    {
        std::copy (source.begin (), source.end (), upper.begin ());
        drive.process ({ upper.data (), defaultBlock, (int) sampleRate },
            { lower.data (), defaultBlock, (int) sampleRate }, quarbell::PreampDriveSettings { leslieGain });
        benchmark::DoNotOptimize (upper.data ());
        benchmark::ClobberMemory ();
    }

    setRealtimeCounter (state, defaultBlock);
}
BENCHMARK (BM_StagePreampDrive)->ArgName ("gain_percent")->Arg (1)->Arg (80);

// Reverb at the default size, mix 0.5.
void BM_StageReverb (benchmark::State& state)
{
    auto reverb = std::make_unique<quarbell::Reverb> ();
    reverb->prepare (sampleRate, defaultBlock);
    const auto source = testSignal (defaultBlock, 196.0);
    std::vector<float> x (source);
    NoDenormals noDenormals;

    for (auto _ : state)
    {
        std::copy (source.begin (), source.end (), x.begin ());
        reverb->process (quarbell::test::frameOf (x.data (), defaultBlock), { 25.0f, 0.5f, 0.7f });
        benchmark::DoNotOptimize (x.data ());
        benchmark::ClobberMemory ();
    }

    setRealtimeCounter (state, defaultBlock);
}
BENCHMARK (BM_StageReverb);

// Rotary speaker, fast (argument 1) or slow (0), or bypassed (2).
void BM_StageRotary (benchmark::State& state)
{
    auto rotary = std::make_unique<quarbell::RotarySpeaker> ();
    const int rate = (int) sampleRate;
    rotary->prepare (sampleRate, defaultBlock);
    rotary->useFilterSets (quarbell::filterSet (quarbell::FilterFamily::horn, rate),
        quarbell::filterSet (quarbell::FilterFamily::hornHighPass, rate),
        quarbell::filterSet (quarbell::FilterFamily::bass, rate));
    const auto source = testSignal (defaultBlock, 392.0);
    std::vector<float> left (source), right (source);
    const bool on = state.range (0) != 2;
    const bool fast = state.range (0) == 1;
    NoDenormals noDenormals;

    for (auto _ : state)
    {
        std::copy (source.begin (), source.end (), left.begin ());
        rotary->process (quarbell::test::frameOf (left.data (), defaultBlock),
            quarbell::test::frameOf (right.data (), defaultBlock), quarbell::RotarySpeakerSettings { on, fast, 0.4f });
        benchmark::DoNotOptimize (left.data ());
        benchmark::ClobberMemory ();
    }

    setRealtimeCounter (state, defaultBlock);
}
BENCHMARK (BM_StageRotary)->ArgName ("slow0_fast1_bypass2")->Arg (1)->Arg (0)->Arg (2);

// The Studio rotary speaker on the same signal, fast (argument 1) or slow (0).
void BM_StageRotaryStudio (benchmark::State& state)
{
    auto rotary = std::make_unique<quarbell::StudioRotary> ();
    rotary->prepare (sampleRate, defaultBlock);
    const auto source = testSignal (defaultBlock, 392.0);
    std::vector<float> left (source), right (source);
    quarbell::StudioRotarySettings settings;
    settings.fast = state.range (0) == 1;
    NoDenormals noDenormals;

    for (auto _ : state)
    {
        std::copy (source.begin (), source.end (), left.begin ());
        rotary->process (quarbell::test::frameOf (left.data (), defaultBlock),
            quarbell::test::frameOf (right.data (), defaultBlock), settings);
        benchmark::DoNotOptimize (left.data ());
        benchmark::ClobberMemory ();
    }

    setRealtimeCounter (state, defaultBlock);
}
BENCHMARK (BM_StageRotaryStudio)->ArgName ("slow0_fast1")->Arg (1)->Arg (0);

// One filter cascade alone: argument the family (0 preamp 25 sections,
// 2 horn 30, 4 bass 25).
void BM_StageFilter (benchmark::State& state)
{
    quarbell::Sos sos;
    sos.bind (quarbell::filterSet ((quarbell::FilterFamily) state.range (0), (int) sampleRate));
    const auto source = testSignal (defaultBlock, 220.0);
    std::vector<float> x (source);
    NoDenormals noDenormals;

    for (auto _ : state)
    {
        std::copy (source.begin (), source.end (), x.begin ());
        sos.SosApply ({ x.data (), defaultBlock, (int) sampleRate });
        benchmark::DoNotOptimize (x.data ());
        benchmark::ClobberMemory ();
    }

    setRealtimeCounter (state, defaultBlock);
}
BENCHMARK (BM_StageFilter)->ArgName ("family")->Arg (0)->Arg (2)->Arg (4);

// ---- Memory -----------------------------------------------------------------

void reportMemory ()
{
    // Build the shared tables first, so they are not counted as the instance's.
    size_t tonewheelBytes = 0;

    for (int rate : quarbell::supportedSampleRates)
    {
        const auto* t = quarbell::tonewheelTablesForRate (rate);
        tonewheelBytes += sizeof (float) * (size_t) t->total + 2 * sizeof (int32_t) * quarbell::numTonewheels;
    }

    size_t filterBytes = 0;
    const quarbell::FilterFamily families[] { quarbell::FilterFamily::preamp, quarbell::FilterFamily::lowCut,
        quarbell::FilterFamily::horn, quarbell::FilterFamily::hornHighPass, quarbell::FilterFamily::bass };

    for (int rate : quarbell::filterRates)
        for (auto family : families)
            filterBytes += sizeof (float) * (size_t) (7 * quarbell::filterSet (family, rate).sectionCount + 1);

    const size_t driveBytes = sizeof (float) * (size_t) (quarbell::ecc_vo_size + quarbell::el_vo_size);
    benchmark::DoNotOptimize (quarbell::ecc_vo ());
    benchmark::DoNotOptimize (quarbell::el_vo ());

    quarbell::test::startCountingAllocations ();
    auto organ = std::make_unique<Organ> (defaultBlock);
    quarbell::test::stopCountingAllocations ();
    const size_t instanceBytes = quarbell::test::countedAllocationBytes ();

    std::printf ("memory: one instance %zu bytes (sizeof (quarbell::Organ) %zu, with everything else it allocates)\n",
        instanceBytes, sizeof (quarbell::Organ));
    std::printf ("memory: shared tables %zu bytes (tonewheel loops %zu, filter sets %zu, drive curves %zu)\n",
        tonewheelBytes + filterBytes + driveBytes, tonewheelBytes, filterBytes, driveBytes);
    std::fflush (stdout);
}
} // namespace

int main (int argc, char** argv)
{
    reportMemory ();
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks ();
    benchmark::Shutdown ();
    return 0;
}
