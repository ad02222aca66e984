// The generator against a plain, sample-by-sample reference written here: the
// same key, envelope, contact, leakage and percussion rules, every slot in
// index order. The generator may sum a sample's contributions in double in
// any order and round once; the reference sums them in double in the plain
// order (and, for comparison, also in float one contribution at a time). The
// percussion fades out over 5 ms once its decay has finished, and a key whose
// release ends leaves its percussion fading out over 5 ms on its wheel.
// Away from the 440 Hz tune each wheel steps through its loop by its own
// fraction of a sample (the tune's ratio times the wheel's frequency over its
// loop's) and is read between samples; back at 440 each wheel moves 2^-14
// sample per sample towards the nearer whole sample, then steps whole samples.

#include "StageFrames.h"
#include <stages/generator/ToneGenerator.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using quarbell::GeneratorBlockSettings;
using quarbell::KeySlot;
using quarbell::ToneGenerator;

namespace
{
// Holds the same per-key and per-wheel state as ToneGenerator in public fields, which the test
// compares after every block. It computes each output sample in one pass over the wheel tails and
// the key slots.
struct ReferenceGenerator
{
    // Each wheel starts 5*w samples into its loop when the loop is longer than that, else at the
    // loop's start. loopCorrection is the wheel's real frequency over the frequency its loop plays
    // at one sample per sample. For example, a 1000-sample loop of a 110 Hz wheel at 48 kHz holds
    // round(2.29) = 2 cycles, so its correction is 110000 / 96000 ≈ 1.146. A wheel is narrow when
    // even a 450 Hz tune keeps it under 3% of the rate.
    explicit ReferenceGenerator (int rate)
        : sampleRate (rate)
        , tables (*quarbell::tonewheelTablesForRate (rate))
    {
        for (int w = 0; w < quarbell::numTonewheels; ++w)
        {
            wheelPos[w] = tables.start[w] + (5 * w < tables.length[w] ? 5 * w : 0);

            const double hz = quarbell::wheelFrequency (w);
            const double cycles = std::round (tables.length[w] * hz / rate);
            loopCorrection[w] = cycles >= 1.0 ? hz * tables.length[w] / (cycles * rate) : 1.0;
            narrow[w] = hz * 450.0 / 440.0 <= 0.03 * rate;
        }
    }

    // Folds wheel numbers outside 0..90 back into range. Negatives land in the bottom octave: -1
    // and -13 both give 11. Numbers above 90 land in 79..90, an octave at a time: 91 and 103 both
    // give 79, and 102 gives 90.
    static int foldWheel (int wheel)
    {
        if (wheel < 0)
            return ((wheel % 12) + 12) % 12;
        if (wheel > 90)
            return 79 + (wheel - 91) % 12;
        return wheel;
    }

    // Takes the first inactive slot, and drops the note when none is free. An upper-manual note
    // retriggers percussion only when no upper key sounded at the last sample and the envelope has
    // fallen to 0.1 or below. Percussion restarts at 3 with percVolOn, otherwise at 6, with its
    // fade back at full.
    void noteOn (int note, int manual, float keyClickLevel, bool percVolOn)
    {
        auto free = std::find_if (std::begin (keys), std::end (keys), [] (const KeySlot& k) { return !k.active; });

        if (free == std::end (keys))
            return;

        if (manual == 1)
        {
            if (noUpperKeyHeld && percEnvelope <= 0.1)
            {
                percEnvelope = percVolOn ? 3.0f : 6.0f;
                percFade = 1.0;
            }
            noUpperKeyHeld = false;
        }

        free->active = true;
        free->released = false;
        free->envelope = keyClickLevel;
        free->manual = manual;
        free->note = (int16_t) note;
        free->age = 0;

        // Each of the nine drawbars reads the folded wheel note - 36 + its offset, and its contact
        // closes after contactOrder[k] * 0.15 ms. At 48 kHz an order of 2 gives 0.3 ms, which
        // truncates to 14 samples.
        for (int k = 0; k < 9; ++k)
        {
            free->wheel[k] = (int8_t) foldWheel (note - 36 + quarbell::drawbarWheelOffset[k]);
            const float contactMs = (float) quarbell::contactOrder[k] * 0.15f;
            free->contactDelay[k] = (int32_t) (contactMs * sampleRate * 0.001);
        }
    }

    // Releases every active slot holding the note, and sets its envelope to 1, so the release
    // always ramps down from full level whatever the click envelope had reached.
    void noteOff (int note)
    {
        for (auto& key : keys)
            if (key.active && key.note == note)
            {
                key.released = true;
                key.envelope = 1.0f;
            }
    }

    float sample (int w) const { return tuned[w]; }

    // Every wheel's sample at its current place, between samples or not.
    void readWheels ()
    {
        for (int w = 0; w < quarbell::numTonewheels; ++w)
        {
            // On a whole sample the table value is used as it is, without the kernel.
            if (fraction[w] == 0)
            {
                tuned[w] = tables.samples[wheelPos[w]];
                continue;
            }

            float window[8];
            // Narrow wheels read 4 taps and the rest 8. The window starts taps/2 - 1 samples
            // behind the current place, so 8 taps cover -3..+4 and 4 taps cover -1..+2. The double
            // modulo wraps negative offsets back into the loop.
            const int taps = narrow[w] ? 4 : 8;
            const int32_t length = tables.length[w], offset = wheelPos[w] - tables.start[w];

            for (int k = 0; k < taps; ++k)
            {
                const int32_t at = ((offset + k - (taps / 2 - 1)) % length + length) % length;
                window[k] = tables.samples[tables.start[w] + at];
            }

            tuned[w] = narrow[w] ? quarbell::readBetween (window, fraction[w], quarbell::narrowReadKernel ())
                                 : quarbell::readBetween (window, fraction[w], quarbell::wideReadKernel ());
        }
    }

    // Away from 440, fraction is the part of a sample in units of 2^-32. Each sample adds tune/440
    // times the loop correction in those units, and the carry out of the low 32 bits is the number
    // of whole samples to advance. For example, a step of 1.5 * 2^32 from a fraction of 0.75
    // leaves a fraction of 0.25 and advances 2 samples.
    void turnWheels (float tune)
    {
        for (int w = 0; w < quarbell::numTonewheels; ++w)
        {
            int whole = 1;

            if (tune != 440.0f)
            {
                const auto step = (uint64_t) std::llround (tune / 440.0 * loopCorrection[w] * 4294967296.0);
                const uint64_t at = fraction[w] + step;
                fraction[w] = (uint32_t) at;
                whole = (int) (at >> 32);
            }
            else if (fraction[w] != 0)
            {
                // At 440 a leftover fraction homes by 2^18 units (2^-14 sample) per sample. Below
                // one half it shrinks towards 0, and from one half up it grows towards 1. Reaching
                // 1 adds the extra sample and clears the fraction. Starting from exactly 0.5, it
                // takes 2^13 = 8192 samples. The wheel still steps one whole sample on each of
                // those samples.
                const int64_t homing = 1 << 18;
                const int64_t f = fraction[w];
                const int64_t moved = f < (int64_t) 1 << 31 ? std::max<int64_t> (f - homing, 0)
                                                            : std::min<int64_t> (f + homing, (int64_t) 1 << 32);
                whole = moved == (int64_t) 1 << 32 ? 2 : 1;
                fraction[w] = (uint32_t) (moved == (int64_t) 1 << 32 ? 0 : moved);
            }

            // The new place wraps within the wheel's loop, which is tables.length[w] samples long
            // and starts at tables.start[w].
            wheelPos[w] = tables.start[w] + (wheelPos[w] - tables.start[w] + whole) % tables.length[w];
        }
    }

    // Adds the partner wheel, scaled by the leakage, when leakageMap gives one. A negative entry
    // means no partner, and any other entry is used as partner - 1.
    double withLeakage (int w, double leakageScale) const
    {
        const int partner = quarbell::leakageMap[w];
        return partner < 0 ? (double) sample (w) : sample (w) + leakageScale * sample (partner - 1);
    }

    // Fills the double-summed output and the float-accumulated one.
    void render (
        float* upper, float* lower, float* upperFloatSum, float* lowerFloatSum, int n, const GeneratorBlockSettings& s)
    {
        // Balance splits the gain between the manuals: 2*balance for upper and 2*(1 - balance) for
        // lower, so a balance of 0.5 gives each a gain of 1. Leakage is a percentage. The fade
        // step empties a fade in 5 ms, which is 240 samples at 48 kHz.
        const double upperScale = 2.0 * s.balance, lowerScale = 2.0 * (1.0 - s.balance);
        const double leakageScale = 0.01 * s.leakage;
        const double fadeStep = 1.0 / (5.0 * sampleRate * 0.001);

        for (int i = 0; i < n; ++i)
        {
            double sum[2] { 0.0, 0.0 };
            float floatSum[2] { 0.0f, 0.0f };
            // The wheels are read before they turn, so every contribution in this sample uses the
            // same wheel values.
            readWheels ();

            // The percussion envelope decays by its factor until it reaches 0.1, and only then
            // does the 5 ms fade run down.
            if (percEnvelope > 0.1)
                percEnvelope *= s.percDecayFactor;
            else
                percFade = std::max (0.0, percFade - fadeStep);

            const bool percussionSounds = s.percussionOn && percFade > 0.0;
            const double percLevel = percEnvelope * percFade;

            // Tails left by ended keys fade linearly, each at the step set when it was last topped
            // up. They fade even while percussion is off, but they sound only while it is on.
            for (int w = 0; w < quarbell::numTonewheels; ++w)
            {
                if (tail[w] <= 0.0)
                    continue;

                tail[w] = std::max (0.0, tail[w] - tailStep[w]);

                if (s.percussionOn && tail[w] > 0.0)
                {
                    const double c = upperScale * tail[w] * sample (w);
                    sum[0] += c;
                    floatSum[0] += c;
                }
            }

            // Set on every sample and cleared by any upper key still sounding after its envelope
            // step, so a key that ends on this sample does not count as held.
            noUpperKeyHeld = true;

            for (auto& key : keys)
            {
                if (!key.active)
                    continue;

                bool ended = false;

                // A released key ramps down by releaseStep and frees its slot once the envelope
                // reaches zero or below. Its contribution for this sample is still summed with
                // that envelope.
                if (key.released)
                {
                    key.envelope -= s.releaseStep;
                    if (key.envelope <= 0.0f)
                    {
                        key.active = key.released = false;
                        ended = true;
                    }
                }
                else if (key.envelope > 1.0f)
                {
                    key.envelope = std::max (1.0f, key.envelope - s.keyClickStep);
                }
                else if (key.envelope < 1.0f)
                {
                    key.envelope = std::min (1.0f, key.envelope + s.keyClickStep);
                }

                const bool isUpper = key.manual == 1;
                if (isUpper && !ended)
                    noUpperKeyHeld = false;

                // Age stops at the largest int32 instead of wrapping.
                if (key.age < std::numeric_limits<int32_t>::max ())
                    ++key.age;

                const int bus = isUpper ? 0 : 1;
                const double scale = (isUpper ? upperScale : lowerScale) * key.envelope;
                const float* gains = isUpper ? s.upperGain : s.lowerGain;

                // A drawbar sounds only once the key's age passes its contact delay. Age is
                // counted up before the check, so a delay of 0 sounds on the first sample and a
                // delay of 14 sounds on the 15th.
                for (int k = 0; k < 9; ++k)
                    if (key.age > key.contactDelay[k])
                    {
                        // sum adds each term in double, while floatSum adds the same double into a
                        // float, rounding after every term.
                        const double c = scale * gains[k] * withLeakage (key.wheel[k], leakageScale);
                        sum[bus] += c;
                        floatSum[bus] += c;
                    }

                // Percussion is summed on the upper bus from the wheel of the key's percDrawbar. A
                // key that ends on this sample adds its current percussion level to that wheel's
                // tail, and the step is reset so that the whole tail empties in 5 ms.
                if (isUpper && percussionSounds)
                {
                    const double c = upperScale * percLevel * sample (key.wheel[s.percDrawbar]);
                    sum[0] += c;
                    floatSum[0] += c;

                    if (ended)
                    {
                        const int w = key.wheel[s.percDrawbar];
                        tail[w] += percLevel;
                        tailStep[w] = tail[w] * fadeStep;
                    }
                }
            }

            // The wheels turn after the sum, ready for the next sample's read.
            turnWheels (s.masterTune);

            // The double sum is rounded to float before the 0.08 scale and rounded again after it,
            // while the float sum is scaled from its float value.
            upper[i] = (float) ((float) sum[0] * 0.08);
            lower[i] = (float) ((float) sum[1] * 0.08);
            upperFloatSum[i] = (float) (floatSum[0] * 0.08);
            lowerFloatSum[i] = (float) (floatSum[1] * 0.08);
        }
    }

    int sampleRate;
    // Bound to the tables returned for this rate, so those tables must outlive the reference.
    const quarbell::TonewheelTables& tables;
    KeySlot keys[ToneGenerator::numKeySlots];
    int32_t wheelPos[quarbell::numTonewheels] {};
    // The part of a sample past wheelPos, in units of 2^-32; 0 means the wheel sits on a whole
    // sample and is read without the kernel.
    uint32_t fraction[quarbell::numTonewheels] {};
    float tuned[quarbell::numTonewheels] {};
    double loopCorrection[quarbell::numTonewheels] {};
    bool narrow[quarbell::numTonewheels] {};
    // Percussion level; at 0.1 or below it stops decaying and percFade runs down instead.
    float percEnvelope = 0.0f;
    double percFade = 0.0;
    // Per wheel, the percussion handed over by ended keys, with the step that empties it in 5 ms.
    double tail[quarbell::numTonewheels] {};
    double tailStep[quarbell::numTonewheels] {};
    // True when no upper key sounded at the last sample; noteOn retriggers percussion only while
    // it is set.
    bool noUpperKeyHeld = true;
};

struct Scenario
{
    const char* name;
    int sampleRate;
    int keysPerStrike; // upper keys struck together (four lower keys as well)
    float keyClick;
    bool percussion;
    bool tuned = false; // masterTune moves between blocks
};

// A tune for each stretch of blocks: back at 440 twice, once for long enough
// to reach whole samples again.
float tuneOfBlock (int block)
{
    // Each tune holds for 16 blocks, and the ten tunes repeat every 160 blocks, so the test passes
    // through each once. The three 440s at blocks 96 to 143 span about 22000 samples, which is
    // long enough for every fraction to home.
    const float tunes[] { 440.0f, 442.0f, 450.0f, 430.0f, 440.0f, 445.25f, 440.0f, 440.0f, 440.0f, 431.5f };
    return tunes[(block / 16) % 10];
}

class GeneratorReference : public ::testing::TestWithParam<Scenario>
{
};
} // namespace

// Chords struck, held, released and struck again in blocks of changing size,
// with the drawbars, balance, leakage, click and percussion changing between
// blocks. Every sample stays within 1e-6 of the reference sum, and the key
// and wheel state follows the reference exactly.
TEST_P (GeneratorReference, FollowsThePlainSampleBySampleSum)
{
    const auto& c = GetParam ();
    ToneGenerator generator;
    // Prepared for blocks of up to 8192 samples; the largest block here is 2048.
    generator.prepare (c.sampleRate, 8192);
    ReferenceGenerator reference (c.sampleRate);

    // Eight sizes in turn, including a single sample and odd lengths, so that they fall on
    // different settings as the blocks go by.
    const int blockSizes[] { 512, 1, 37, 256, 2048, 5, 128, 700 };
    // Four drawbar sets: all silent, all but the third at full, a mix with fractional positions,
    // and all at full.
    const float drawbarSets[][9] { { 0, 0, 0, 0, 0, 0, 0, 0, 0 }, { 8, 8, 0, 8, 8, 8, 8, 8, 8 },
        { 3.5f, 8, 0.25f, 6, 8, 1, 8, 7.5f, 2 }, { 8, 8, 8, 8, 8, 8, 8, 8, 8 } };

    double largest = 0.0, largestFromFloatSum = 0.0;
    std::vector<float> upper, lower, refUpper, refLower, floatUpper, floatLower;

    for (int block = 0; block < 160; ++block)
    {
        // MIDI between blocks, mirrored on the reference.
        if (block % 20 == 0)
        {
            // A chord is struck every 20 blocks with roots 36, 41 and so on up to 71, with four
            // lower keys rising by one note per chord. The percussion volume flag is set on every
            // second chord.
            const int root = 36 + (block / 20) * 5;

            for (int n = 0; n < c.keysPerStrike; ++n)
            {
                generator.noteOn (root + n, 1, root + n, c.keyClick, block % 40 == 0);
                reference.noteOn (root + n, 1, c.keyClick, block % 40 == 0);
            }

            for (int n = 0; n < 4; ++n)
            {
                generator.noteOn (30 + 3 * n + block / 20, 2, 30 + 3 * n + block / 20, c.keyClick, true);
                reference.noteOn (30 + 3 * n + block / 20, 2, c.keyClick, true);
            }
        }

        if (block % 20 == 12 || block % 20 == 17)
        {
            const int root = 36 + (block / 20) * 5;

            // Block 12 releases the even-numbered upper keys and block 17 the odd ones, and the
            // lower keys are released at both. A lower key still ramping at block 17 gets its
            // envelope set back to 1.
            for (int n = (block % 20 == 12 ? 0 : 1); n < c.keysPerStrike; n += 2)
            {
                generator.noteOff (root + n);
                reference.noteOff (root + n);
            }

            for (int n = 0; n < 4; ++n)
            {
                generator.noteOff (30 + 3 * n + block / 20);
                reference.noteOff (30 + 3 * n + block / 20);
            }
        }

        GeneratorBlockSettings s;
        // The upper and lower drawbars change every 3 and every 5 blocks, out of step with each
        // other.
        const auto& upperSet = drawbarSets[(block / 3) % 4];
        const auto& lowerSet = drawbarSets[(block / 5 + 1) % 4];

        for (int k = 0; k < 9; ++k)
        {
            s.upperGain[k] = ToneGenerator::drawbarGain (upperSet[k]);
            s.lowerGain[k] = ToneGenerator::drawbarGain (lowerSet[k]);
        }

        s.releaseStep = generator.releaseStep ();
        // One block in seven uses a click level of 1 for the step, whatever the scenario's level.
        s.keyClickStep = generator.keyClickStep (block % 7 == 3 ? 1.0f : c.keyClick);
        s.percDecayFactor = generator.percussionDecayFactor (block % 2 == 0);
        // Percussion reads drawbar 3 for three blocks, then drawbar 4 for three.
        s.percDrawbar = block % 6 < 3 ? 3 : 4;
        // Balance reaches both ends, 0 and 1, once in every 11 blocks; otherwise it is 0.35.
        s.balance = block % 11 == 5 ? 0.0f : (block % 11 == 8 ? 1.0f : 0.35f);
        s.leakage = block % 9 == 2 ? 1.0f : 0.2f;
        s.percussionOn = c.percussion && block % 10 != 9;
        s.masterTune = c.tuned ? tuneOfBlock (block) : 440.0f;

        const int n = blockSizes[block % 8];

        for (auto* v : { &upper, &lower, &refUpper, &refLower, &floatUpper, &floatLower })
            v->assign ((size_t) n, -7.0f);

        generator.process (
            quarbell::test::frameOf (upper.data (), n), quarbell::test::frameOf (lower.data (), n), {}, s);
        reference.render (refUpper.data (), refLower.data (), floatUpper.data (), floatLower.data (), n, s);

        for (size_t i = 0; i < (size_t) n; ++i)
        {
            // The largest differences are only recorded. Each sample is held to within 1e-6 of the
            // double sum, and the float sum is kept only for comparison.
            largest = std::max (
                { largest, std::abs ((double) upper[i] - refUpper[i]), std::abs ((double) lower[i] - refLower[i]) });
            largestFromFloatSum = std::max ({ largestFromFloatSum, std::abs ((double) upper[i] - floatUpper[i]),
                std::abs ((double) lower[i] - floatLower[i]) });
            ASSERT_LE (std::abs ((double) upper[i] - refUpper[i]), 1e-6) << "block " << block << " sample " << i;
            ASSERT_LE (std::abs ((double) lower[i] - refLower[i]), 1e-6) << "block " << block << " sample " << i;
        }

        for (int k = 0; k < ToneGenerator::numKeySlots; ++k)
        {
            const auto& got = generator.slot (k);
            const auto& want = reference.keys[k];
            // Envelope, age and the released flag are compared only for active slots.
            ASSERT_EQ (got.active, want.active) << "slot " << k << " block " << block;

            if (want.active)
            {
                ASSERT_EQ (got.released, want.released) << "slot " << k;
                // Exact equality: the generator must step the envelopes with the same float
                // operations as the reference.
                ASSERT_EQ (got.envelope, want.envelope) << "slot " << k;
                ASSERT_EQ (got.age, want.age) << "slot " << k;
            }
        }

        for (int w = 0; w < quarbell::numTonewheels; ++w)
        {
            // Wheel places and fractions must match to the bit, since every later read depends on
            // them.
            ASSERT_EQ (generator.wheelPosition (w), reference.wheelPos[w]) << "wheel " << w;
            ASSERT_EQ (generator.wheelFraction (w), reference.fraction[w]) << "wheel " << w;
        }

        ASSERT_EQ (generator.percussionEnvelope (), reference.percEnvelope) << "block " << block;
        ASSERT_EQ (generator.percussionFade (), reference.percFade) << "block " << block;
        ASSERT_EQ (generator.isUpperManualIdle (), reference.noUpperKeyHeld) << "block " << block;
    }

    RecordProperty ("largest_difference", std::to_string (largest));
    RecordProperty ("largest_difference_from_float_sum", std::to_string (largestFromFloatSum));
    std::printf ("%s: largest difference %.3g from the double sum, %.3g from the float sum\n", c.name, largest,
        largestFromFloatSum);
}

// Both fullSlots scenarios strike 64 upper and 4 lower keys at once. Only as many notes as there
// are free slots get one, and both generators must drop the rest alike. Both tuned scenarios move
// masterTune between blocks.
INSTANTIATE_TEST_SUITE_P (Scenarios, GeneratorReference,
    ::testing::Values (Scenario { "oneKey48k", 48000, 1, 1.0f, true },
        Scenario { "tenKeysClick48k", 48000, 10, 3.0f, true }, Scenario { "fullSlots44k", 44100, 64, 0.0f, true },
        Scenario { "tenKeys192kNoPercussion", 192000, 10, 1.0f, false },
        Scenario { "tenKeysTuned44k", 44100, 10, 3.0f, true, true },
        Scenario { "fullSlotsTuned96k", 96000, 64, 1.0f, true, true }),
    [] (const auto& param) { return std::string (param.param.name); });

// Whatever the generator does per block, a block of N samples must leave the
// same state and output as N blocks of one sample.
// At the standard tune and away from it.
TEST (GeneratorBlocks, ABlockEqualsItsSingleSamples)
{
    // One pass at the standard tune, where wheels step whole samples, and one away from it, where
    // fractions build up.
    for (float tune : { 440.0f, 443.7f })
    {
        SCOPED_TRACE (tune);
        auto whole = std::make_unique<ToneGenerator> (), single = std::make_unique<ToneGenerator> ();
        whole->prepare (48000, 600);
        single->prepare (48000, 600);

        for (auto* g : { whole.get (), single.get () })
        {
            // Eight upper keys, notes 40 to 54, and four lower keys, 56 to 62, in steps of two;
            // upper key 42 is then released before any sample is rendered.
            for (int n = 0; n < 12; ++n)
                g->noteOn (40 + 2 * n, n < 8 ? 1 : 2, 40 + 2 * n, 2.0f, true);
            g->noteOff (42);
        }

        GeneratorBlockSettings s;
        for (int k = 0; k < 9; ++k)
            s.upperGain[k] = s.lowerGain[k] = ToneGenerator::drawbarGain ((float) k);
        s.releaseStep = whole->releaseStep ();
        s.keyClickStep = whole->keyClickStep (2.0f);
        s.percDecayFactor = whole->percussionDecayFactor (false);
        s.percussionOn = true;
        s.masterTune = tune;

        std::vector<float> up (600), low (600), up1 (600), low1 (600);
        // One call of 600 samples here, against 600 calls of one sample each on the twin.
        whole->process (quarbell::test::frameOf (up.data (), 600), quarbell::test::frameOf (low.data (), 600), {}, s);

        for (int i = 0; i < 600; ++i)
            single->process (
                quarbell::test::frameOf (&up1[(size_t) i], 1), quarbell::test::frameOf (&low1[(size_t) i], 1), {}, s);

        EXPECT_EQ (up, up1);
        EXPECT_EQ (low, low1);

        for (int k = 0; k < ToneGenerator::numKeySlots; ++k)
        {
            EXPECT_EQ (whole->slot (k).active, single->slot (k).active);
            EXPECT_EQ (whole->slot (k).envelope, single->slot (k).envelope);
            EXPECT_EQ (whole->slot (k).age, single->slot (k).age);
        }

        for (int w = 0; w < quarbell::numTonewheels; ++w)
        {
            EXPECT_EQ (whole->wheelPosition (w), single->wheelPosition (w));
            EXPECT_EQ (whole->wheelFraction (w), single->wheelFraction (w));
        }
    }
}
