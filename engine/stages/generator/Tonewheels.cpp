#include "stages/generator/Tonewheels.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace quarbell
{

namespace
{
// Gear ratios of the twelve pitch classes, C to B.
constexpr int ratioNumerator[12] { 85, 71, 67, 35, 103, 12, 37, 49, 48, 11, 67, 54 };
constexpr int ratioDenominator[12] { 104, 82, 73, 36, 100, 11, 32, 40, 37, 8, 46, 35 };

// A loop may sound at most this much sharp of its wheel.
constexpr double maxLoopSharpness = 1.0005;

struct LoopShape
{
    int32_t cycles;
    int32_t length;
};

LoopShape findLoop (double frequency, int sampleRate)
{
    const double rate = sampleRate;

    for (int32_t cycles = 1;; ++cycles)
    {
        const auto length = static_cast<int32_t> (std::floor (cycles * rate / frequency));

        if (length > 0 && cycles * rate / length < frequency * maxLoopSharpness)
            return { cycles, length };
    }
}

struct AllTables
{
    std::array<GeneratedTonewheels, supportedSampleRates.size ()> rates;

    AllTables ()
    {
        for (size_t r = 0; r < rates.size (); ++r)
            rates[r].generate (supportedSampleRates[r]);
    }
};
// Weights of a fractional delay of t samples (0 <= t <= 1) that fit it best
// in the least-squares sense over the band: the normal equations of tap k
// against tap j integrate cos (w (k - j)) over 0 ... W, and against the
// delay cos (w (k - before - t)).
template <int Taps> void fitFractionalDelay (double t, double* h)
{
    using Kernel = WheelReadKernel<Taps>;
    constexpr int n = Taps;
    const double band = 2.0 * pi * Kernel::bandEdge;
    const auto integral = [band] (double x) { return std::abs (x) < 1e-12 ? band : std::sin (band * x) / x; };

    double a[n][n], b[n];

    for (int k = 0; k < n; ++k)
    {
        for (int j = 0; j < n; ++j)
            a[k][j] = integral (k - j);

        b[k] = integral (k - Kernel::before - t);
    }

    // Gaussian elimination with partial pivoting.
    for (int i = 0; i < n; ++i)
    {
        int pivot = i;

        for (int r = i + 1; r < n; ++r)
            if (std::abs (a[r][i]) > std::abs (a[pivot][i]))
                pivot = r;

        std::swap (a[i], a[pivot]);
        std::swap (b[i], b[pivot]);

        for (int r = i + 1; r < n; ++r)
        {
            const double f = a[r][i] / a[i][i];

            for (int c = i; c < n; ++c)
                a[r][c] -= f * a[i][c];

            b[r] -= f * b[i];
        }
    }

    for (int i = n - 1; i >= 0; --i)
    {
        double sum = b[i];

        for (int c = i + 1; c < n; ++c)
            sum -= a[i][c] * h[c];

        h[i] = sum / a[i][i];
    }
}

template <int Taps> WheelReadKernel<Taps> makeReadKernel ()
{
    using Kernel = WheelReadKernel<Taps>;
    constexpr int n = Taps;
    constexpr int phases = Kernel::phases;
    Kernel kernel {};
    float next[n] {};

    // Whole samples are read exactly: the first phase is the sample itself
    // and the phases run towards the next sample's.
    for (int p = phases; p >= 0; --p)
    {
        float row[n] {};

        if (p == 0 || p == phases)
        {
            row[Kernel::before + (p == phases ? 1 : 0)] = 1.0f;
        }
        else
        {
            double h[n];
            fitFractionalDelay<Taps> (static_cast<double> (p) / phases, h);

            for (int k = 0; k < n; ++k)
                row[k] = static_cast<float> (h[k]);
        }

        if (p < phases)
        {
            for (int k = 0; k < n; ++k)
            {
                kernel.weight[p][k] = row[k];
                kernel.slope[p][k] = next[k] - row[k];
            }
        }

        std::copy (row, row + n, next);
    }

    return kernel;
}
} // namespace

const NarrowReadKernel& narrowReadKernel ()
{
    static const NarrowReadKernel kernel = makeReadKernel<NarrowReadKernel::taps> ();
    return kernel;
}

const WideReadKernel& wideReadKernel ()
{
    static const WideReadKernel kernel = makeReadKernel<WideReadKernel::taps> ();
    return kernel;
}

double wheelFrequency (int wheel)
{
    int pitchClass, teeth;

    if (wheel < 84)
    {
        pitchClass = wheel % 12;
        teeth = 2 << (wheel / 12);
    }
    else
    {
        // The top seven wheels use the ratios of F to B on 192 teeth.
        pitchClass = wheel - 79;
        teeth = 192;
    }

    return 20.0 * ratioNumerator[pitchClass] / ratioDenominator[pitchClass] * teeth;
}

int32_t wheelLoopLength (int wheel, int sampleRate)
{
    return findLoop (wheelFrequency (wheel), sampleRate).length;
}

const TonewheelTables* tonewheelTablesForRate (int sampleRate)
{
    static const AllTables tables;

    for (const auto& rate : tables.rates)
        if (rate.tables ().sampleRate == sampleRate)
            return &rate.tables ();

    return nullptr;
}

void GeneratedTonewheels::generate (int sampleRate)
{
    int32_t next = 0;

    for (int wheel = 0; wheel < numTonewheels; ++wheel)
    {
        start[(size_t) wheel] = next;
        length[(size_t) wheel] = findLoop (wheelFrequency (wheel), sampleRate).length;
        next += length[(size_t) wheel];
    }

    samples.assign ((size_t) next, 0.0f);

    for (int wheel = 0; wheel < numTonewheels; ++wheel)
    {
        const double f = wheelFrequency (wheel);

        if (2.0 * f >= sampleRate)
            continue;

        float* loop = samples.data () + start[(size_t) wheel];

        // The sine runs at the wheel's exact frequency, not at the loop's
        // repetition pitch, so the last sample does not join the first exactly.
        for (int32_t n = 0; n < length[(size_t) wheel]; ++n)
            loop[n] = static_cast<float> (std::sin (2.0 * pi * f * n / sampleRate));
    }

    view = { sampleRate, samples.data (), start.data (), length.data (), next };
}

} // namespace quarbell
