// The reverb's loops are those of 512-sample blocks at 48000 Hz, whatever
// blocks the host sends: the room does not change with the host's buffer, and
// an offline render sounds as the playback did.

#include "StageFrames.h"
#include <BlockPattern.h>
#include <PerfTestSupport.h>
#include <Signals.h>
#include <stages/reverb/Reverb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using quarbell::Reverb;

namespace
{
struct Settings
{
    float roomSize;
    float mix;
    float attenuation;
};

// The reverb as a block process of 512 samples at 48000 Hz, with linear lines:
// each block moves the history to the front of the line and appends the
// block; a unit's feedback is its own output of the previous block.
class BlockReverb
{
public:
    static constexpr int blockSize = 512;

    explicit BlockReverb (const Settings& s)
        : settings (s)
    {
        const float roomTime = quarbell::reverbRoomTime (s.roomSize);
        const int delayNumbers[numUnits] { 1116, 1356, 1422, 1617, 225, 341, 441 };
        const float gainConstants[numUnits] { 0.805f, 0.827f, 0.783f, 0.764f, 0.7f, 0.7f, 0.7f };

        for (int u = 0; u < numUnits; ++u)
        {
            const auto timing
                = quarbell::reverbUnitTiming (delayNumbers[u], gainConstants[u], roomTime, s.attenuation, 48000);
            units[u].history = timing.history;
            units[u].gain = timing.gain;
            units[u].line.assign ((size_t) (timing.history + blockSize), 0.0f);
            units[u].kept.assign (blockSize, 0.0f);
        }
    }

    // One whole block in place.
    void process (float* x)
    {
        const float wet = 0.25f * 0.5f * settings.mix;
        float input[blockSize];

        for (int c = 0; c < numCombs; ++c)
        {
            for (int i = 0; i < blockSize; ++i)
                input[i] = x[i] + units[c].gain * units[c].kept[(size_t) i];

            update (units[c], input);
        }

        for (int c = 0; c < numCombs; ++c)
            for (int i = 0; i < blockSize; ++i)
                x[i] += units[c].kept[(size_t) i] * wet;

        for (int a = numCombs; a < numUnits; ++a)
        {
            for (int i = 0; i < blockSize; ++i)
                input[i] = x[i] - units[a].gain * units[a].kept[(size_t) i];

            update (units[a], input);

            for (int i = 0; i < blockSize; ++i)
            {
                const float y = units[a].kept[(size_t) i] + units[a].gain * input[i];
                x[i] += y * wet;
            }
        }
    }

private:
    static constexpr int numCombs = 4, numUnits = 7;

    struct Unit
    {
        int history = 0;
        float gain = 0.0f;
        std::vector<float> line; // history + one block
        std::vector<float> kept; // the line's output of the last block
    };

    static void update (Unit& unit, const float* block)
    {
        std::copy (unit.line.begin () + blockSize, unit.line.end (), unit.line.begin ());
        std::copy (block, block + blockSize, unit.line.begin () + unit.history);
        std::copy (unit.line.begin (), unit.line.begin () + blockSize, unit.kept.begin ());
    }

    Settings settings;
    Unit units[numUnits];
};

// The reverb fed in the given block sizes, cycled.
std::vector<float> render (std::vector<float> x, const std::vector<int>& blockSizes, const Settings& s)
{
    auto reverb = std::make_unique<Reverb> ();
    reverb->prepare (48000.0, 512);
    size_t block = 0;

    for (size_t done = 0; done < x.size (); ++block)
    {
        const auto n = std::min ((size_t) blockSizes[block % blockSizes.size ()], x.size () - done);
        reverb->process (quarbell::test::frameOf (x.data () + done, (int) n), { s.roomSize, s.mix, s.attenuation });
        done += n;
    }

    return x;
}

std::vector<float> impulseAndNoise (size_t length)
{
    auto x = quarbell::test::uniformNoise (length, 21);
    std::fill (x.begin () + 1, x.begin () + 2048, 0.0f);
    std::fill (x.begin () + (long) length / 4, x.end (), 0.0f); // a tail to ring out
    x[0] = 1.0f;
    return x;
}

// Reverberation time of an impulse response: the slope of its backward
// integrated energy between -5 and -35 dB, taken to -60 dB.
double reverberationTime (const std::vector<float>& response, double sampleRate)
{
    std::vector<double> remaining (response.size () + 1, 0.0);

    for (size_t i = response.size (); i-- > 0;)
        remaining[i] = remaining[i + 1] + (double) response[i] * response[i];

    double sumT = 0.0, sumD = 0.0, sumTT = 0.0, sumTD = 0.0;
    int count = 0;

    for (size_t i = 0; i < response.size (); ++i)
    {
        const double db = 10.0 * std::log10 (remaining[i] / remaining[0]);

        if (db <= -5.0 && db >= -35.0)
        {
            const double t = (double) i / sampleRate;
            sumT += t;
            sumD += db;
            sumTT += t * t;
            sumTD += t * db;
            ++count;
        }
    }

    const double slope = (count * sumTD - sumT * sumD) / (count * sumTT - sumT * sumT);
    return -60.0 / slope;
}

std::string hex (uint64_t v)
{
    char text[32];
    std::snprintf (text, sizeof text, "0x%016llxull", (unsigned long long) v);
    return text;
}
} // namespace

TEST (ReverbBlockSize, EveryHostBlockSizeGivesTheOutputOf512SampleBlocks)
{
    const Settings cases[] {
        { 25.0f, 0.21f, 0.7f }, // the defaults
        { 10.0f, 1.0f, 0.95f }, // lines shorter than the longer blocks
        { 100.0f, 0.6f, 0.9f },
    };

    const std::vector<std::vector<int>> hostBlocks { { 64 }, { 512 }, { 2048 }, quarbell::test::blockPattern () };
    constexpr size_t length = 48 * 2048;

    for (const auto& s : cases)
    {
        auto expected = impulseAndNoise (length);
        BlockReverb blockForm (s);

        for (size_t done = 0; done < length; done += BlockReverb::blockSize)
            blockForm.process (expected.data () + done);

        for (const auto& blocks : hostBlocks)
        {
            const auto out = render (impulseAndNoise (length), blocks, s);
            size_t first = 0;

            while (first < length && out[first] == expected[first])
                ++first;

            EXPECT_EQ (first, length) << "room " << s.roomSize << ", blocks of " << blocks.front () << " ("
                                      << blocks.size () << " sizes): first difference at sample " << first;
        }
    }
}

// The default tail lasts 1.34 s at 512-sample blocks; it lasted 1.17 s at 64
// and 1.91 s at 2048 when the loops followed the host's block.
TEST (ReverbBlockSize, DefaultTailLastsTheSameAtEveryBlockSize)
{
    for (int blockSize : { 64, 512, 2048 })
    {
        std::vector<float> response (5 * 48000, 0.0f);
        response[0] = 1.0f;
        response = render (response, { blockSize }, { 25.0f, 1.0f, 0.7f });
        response[0] = 0.0f; // the dry impulse

        EXPECT_NEAR (reverberationTime (response, 48000.0), 1.34, 0.05) << "blocks of " << blockSize;
    }
}

// Recorded before the loops were fixed: at its loop block (512 samples at
// 48000 Hz, scaled with the rate) the reverb keeps its output bit for bit,
// with the room, mix and attenuation changing between blocks.
TEST (ReverbBlockSize, AtItsLoopBlockTheOutputIsUnchanged)
{
    struct Case
    {
        int sampleRate, loopBlock;
        uint64_t hash;
    };

    const Case cases[] { { 48000, 512, 0x31a467acb2cdd146ull }, { 44100, 470, 0x8d1b9d72a2bdad88ull },
        { 192000, 2048, 0xfc9c748500714a98ull } };
    const float rooms[] { 25.0f, 10.0f, 100.0f, 55.5f };
    const float mixes[] { 0.5f, 1.0f, 0.0f };
    const float attenuations[] { 0.7f, 0.95f, 0.2f, 0.828f, 0.5f };
    constexpr int length = 96000;

    for (const auto& c : cases)
    {
        auto reverb = std::make_unique<Reverb> ();
        reverb->prepare (c.sampleRate, c.loopBlock);
        auto signal = perftest::testSignal (length, c.sampleRate);

        for (int from = 0, block = 0; from < length; from += c.loopBlock, ++block)
        {
            const auto b = (size_t) block;
            reverb->process (quarbell::test::frameOf (signal.data () + from, std::min (c.loopBlock, length - from)),
                { rooms[(b / 7) % std::size (rooms)], mixes[(b / 3) % std::size (mixes)],
                    attenuations[(b / 5) % std::size (attenuations)] });
        }

        perftest::SampleHash hash;
        hash.add (signal.data (), length);
        EXPECT_EQ (hex (hash.value), hex (c.hash)) << c.sampleRate;
    }
}
