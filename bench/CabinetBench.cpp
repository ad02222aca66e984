// Quarbell Cabinet's cost against its bound: the organ's cabinet stage plus
// its preamp and drive over the same signal, as real-time factors (seconds of
// audio per second of CPU, x_realtime). Run pinned: taskset -c 1.

#include <effect/CabinetEffect.h>
#include <simd/Simd.h>
#include <stages/drive/PreampDrive.h>
#include <stages/rotary/Cabinet.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int block = 512;

// A chord with some noise: every band of the cabinet busy.
std::vector<float> signal (int channel)
{
    std::vector<float> x ((size_t) block * 8);
    unsigned seed = 12345u + (unsigned) channel;

    for (size_t i = 0; i < x.size (); ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const double t = (double) i / sampleRate;
        x[i] = (float) (0.2 * std::sin (2.0 * 3.141592653589793 * 220.0 * t)
            + 0.1 * std::sin (2.0 * 3.141592653589793 * 1318.5 * t + channel)
            + 0.05 * ((seed >> 8) / 16777216.0 - 0.5));
    }

    return x;
}

void setRealtimeCounter (benchmark::State& state)
{
    state.counters["x_realtime"]
        = benchmark::Counter ((double) block / sampleRate * (double) state.iterations (), benchmark::Counter::kIsRate);
}

// The bound: the organ's Cabinet (argument: Classic 0, Studio 1; fast) after
// its PreampDrive at the given drive, on a mono signal.
void BM_OrganCabinetPlusDrive (benchmark::State& state)
{
    auto cabinet = std::make_unique<quarbell::Cabinet> ();
    auto drive = std::make_unique<quarbell::PreampDrive> ();
    cabinet->prepare (sampleRate, block);
    drive->prepare (sampleRate, block);
    quarbell::CabinetSettings settings;
    settings.studio = state.range (0) == 1;
    settings.fast = true;
    const auto source = signal (0);
    std::vector<float> left (block), right (block), lower (block, 0.0f);
    size_t at = 0;
    quarbell::simd::ScopedFlushDenormals flush;

    for (auto _ : state)
    {
        std::copy (source.begin () + (long) at, source.begin () + (long) at + block, left.begin ());
        at = (at + block) % source.size ();
        drive->process ({ left.data (), block, (int) sampleRate }, { lower.data (), block, (int) sampleRate },
            quarbell::PreampDriveSettings { 0.5f });
        cabinet->process (
            { left.data (), block, (int) sampleRate }, { right.data (), block, (int) sampleRate }, settings);
        benchmark::DoNotOptimize (right.data ());
        benchmark::ClobberMemory ();
    }

    setRealtimeCounter (state);
}
BENCHMARK (BM_OrganCabinetPlusDrive)->ArgName ("studio")->Arg (0)->Arg (1);

// The effect, fast, drive on at 0.5 (arguments: model, mix in percent, and
// a stereo input or a mono one as the bound has).
void BM_CabinetEffect (benchmark::State& state)
{
    auto effect = std::make_unique<quarbell::effect::CabinetEffect> ();
    effect->prepare (sampleRate, block);
    quarbell::effect::CabinetEffectSettings settings;
    using Id = quarbell::effect::Id;
    settings[Id::model] = (float) state.range (0);
    settings[Id::fast] = 1.0f;
    settings[Id::drive] = 1.0f;
    settings[Id::driveAmount] = 0.5f;
    settings[Id::mix] = (float) state.range (1) / 100.0f;
    const bool stereo = state.range (2) == 1;
    const auto sourceLeft = signal (0), sourceRight = signal (1);
    std::vector<float> left (block), right (block);
    size_t at = 0;

    for (auto _ : state)
    {
        effect->process (sourceLeft.data () + at, stereo ? sourceRight.data () + at : nullptr, left.data (),
            right.data (), block, settings);
        at = (at + block) % sourceLeft.size ();
        benchmark::DoNotOptimize (right.data ());
        benchmark::ClobberMemory ();
    }

    setRealtimeCounter (state);
}
BENCHMARK (BM_CabinetEffect)
    ->ArgNames ({ "studio", "mix", "stereo" })
    ->Args ({ 0, 100, 0 })
    ->Args ({ 1, 100, 0 })
    ->Args ({ 0, 100, 1 })
    ->Args ({ 1, 100, 1 })
    ->Args ({ 1, 50, 1 });
} // namespace

BENCHMARK_MAIN ();
