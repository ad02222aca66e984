#include "stages/generator/ToneGenerator.h"

#include "simd/Simd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace quarbell
{

namespace
{
// A percussion envelope at or below this has finished its decay.
constexpr double percussionThreshold = 0.1;

// Wheel w starts its loop w times this many samples in, so the wheels do not
// all start in phase.
constexpr int wheelStaggerSamples = 5;

constexpr int semitonesPerOctave = 12;

// Wheels past the top (91 and up) fold back into the top octave, 79 ... 90.
constexpr int topOctaveFirstWheel = 79;

// The key whose 16' drawbar sounds wheel 0.
constexpr int lowestWheelNote = 36;

constexpr int upperManual = 1;
constexpr float silentDrawbar = 8.0f;
constexpr double outputScale = 0.08;
} // namespace

ToneGenerator::ToneGenerator ()
{
    twTables = tonewheelTablesForRate (192000);
    twTable = twTables->samples;
    twStart = twTables->start;
    twLength = twTables->length;
    selectTables (sampleRate);
    reset ();
}

void ToneGenerator::prepare (double newSampleRate, int)
{
    if (isPlayableSampleRate (newSampleRate))
        selectTables (static_cast<int> (newSampleRate));

    reset ();
}

void ToneGenerator::selectTables (int newSampleRate)
{
    const TonewheelTables* selected = nullptr;

    if (isPlayableSampleRate (newSampleRate))
    {
        sampleRate = newSampleRate;
        percFadeStep = 1.0 / (percFadeMs * sampleRate * 0.001);
        selected = tonewheelTablesForRate (newSampleRate);

        if (selected == nullptr)
        {
            if (ownTables.tables ().sampleRate != newSampleRate)
                ownTables.generate (newSampleRate);

            selected = &ownTables.tables ();
        }
    }

    if (selected != nullptr)
    {
        twTables = selected;
        twTable = selected->samples;
        twStart = selected->start;
        twLength = selected->length;
    }
}

void ToneGenerator::freeAllSlots () noexcept
{
    const auto free = [] (auto& slots) noexcept
    {
        for (auto& key : slots)
        {
            key.active = false;
            key.released = false;
        }
    };

    free (keySlots);
    free (pedalSlots);
}

void ToneGenerator::reset () noexcept
{
    freeAllSlots ();

    std::fill (std::begin (percTail), std::end (percTail), 0.0);
    std::fill (std::begin (percTailStep), std::end (percTailStep), 0.0);

    for (int w = 0; w < numTonewheels; ++w)
        wheelPos[w] = twStart[w] + (wheelStaggerSamples * w < twLength[w] ? wheelStaggerSamples * w : 0);
}

int ToneGenerator::foldWheel (int wheel) noexcept
{
    if (wheel < 0)
        return ((wheel % semitonesPerOctave) + semitonesPerOctave) % semitonesPerOctave;

    if (wheel >= numTonewheels)
        return topOctaveFirstWheel + (wheel - numTonewheels) % semitonesPerOctave;

    return wheel;
}

namespace
{
// The lowest free slot, or null when every slot sounds.
template <std::size_t N> KeySlot* firstFreeSlot (KeySlot (&slots)[N]) noexcept
{
    for (auto& slot : slots)
        if (!slot.active)
            return &slot;

    return nullptr;
}
} // namespace

bool ToneGenerator::noteOn (int note, int manual, int wheelNote, float keyClickLevel, bool percVolOn)
{
    KeySlot* key = firstFreeSlot (keySlots);

    if (key == nullptr)
        return false;

    if (manual == upperManual)
    {
        if (noUpperKeyHeld && percEnvelope <= percussionThreshold)
        {
            percEnvelope = percVolOn ? percLevelVolOn : percLevelVolOff;
            percFade = 1.0;
        }

        noUpperKeyHeld = false;
    }

    key->active = true;
    key->released = false;
    key->envelope = keyClickLevel;
    key->manual = manual;
    key->note = static_cast<int16_t> (note);
    key->age = 0;

    for (int k = 0; k < numDrawbars; ++k)
    {
        key->wheel[k] = static_cast<int8_t> (foldWheel (wheelNote - lowestWheelNote + drawbarWheelOffset[k]));
        const float contactMs = static_cast<float> (contactOrder[k]) * contactSpacingMs;
        key->contactDelay[k] = static_cast<int32_t> (contactMs * sampleRate * 0.001);
    }

    return true;
}

bool ToneGenerator::pedalNoteOn (int note, int wheelNote, float keyClickLevel)
{
    KeySlot* key = firstFreeSlot (pedalSlots);

    if (key == nullptr)
        return false;

    key->active = true;
    key->released = false;
    key->envelope = keyClickLevel;
    key->manual = pedalDivision;
    key->note = static_cast<int16_t> (note);
    key->age = 0;

    // The 16' wheel of a pedal key is the manual key's 16' wheel: an octave
    // below the note. Places past the terms stay silent (gain 0).
    for (int t = 0; t < numDrawbars; ++t)
    {
        const bool used = t < numPedalTerms;
        const int offset = used ? pedalTerms[t].wheelOffset : 0;
        const int step = used ? pedalContactOrder[pedalTerms[t].drawbar] : 0;
        key->wheel[t] = static_cast<int8_t> (foldWheel (wheelNote - lowestWheelNote + offset));
        const float contactMs = static_cast<float> (step) * contactSpacingMs;
        key->contactDelay[t] = static_cast<int32_t> (contactMs * sampleRate * 0.001);
    }

    return true;
}

void ToneGenerator::pedalNoteOff (int note)
{
    for (auto& key : pedalSlots)
    {
        if (key.active && key.note == note)
        {
            key.released = true;
            key.envelope = 1.0f;
        }
    }
}

void ToneGenerator::noteOff (int note)
{
    for (auto& key : keySlots)
    {
        if (key.active && key.note == note)
        {
            key.released = true;
            key.envelope = 1.0f;
        }
    }
}

void ToneGenerator::releaseAllKeys () noexcept
{
    const auto release = [] (KeySlot& key)
    {
        if (key.active && !key.released)
        {
            key.released = true;
            key.envelope = 1.0f;
        }
    };

    for (auto& key : keySlots)
        release (key);

    for (auto& key : pedalSlots)
        release (key);
}

void ToneGenerator::silenceAllKeys () noexcept
{
    freeAllSlots ();

    percEnvelope = 0.0f;
    noUpperKeyHeld = true;
}

float ToneGenerator::drawbarGain (float drawbarValue) noexcept
{
    if (drawbarValue == silentDrawbar)
        return 0.0f;

    // -3 dB per drawbar step
    return static_cast<float> (std::pow (10.0, drawbarValue * 0.125 * -1.2));
}

float ToneGenerator::releaseStep () const noexcept
{
    return static_cast<float> (1.0 / (keyReleaseMs * sampleRate * 0.001));
}

float ToneGenerator::keyClickStep (float keyClickLevel) const noexcept
{
    // The envelope covers the distance from the click level to 1 in 2.025 ms.
    const float rampMs = contactSpacingMs * 9.0f;
    return static_cast<float> (std::abs (keyClickLevel - 1.0f) / (rampMs * 1.5 * sampleRate * 0.001));
}

float ToneGenerator::percussionDecayFactor (bool fast) const noexcept
{
    // 20 dB every T milliseconds.
    const float decayMs = fast ? percDecayFastMs : percDecaySlowMs;
    const auto dbPerSample = static_cast<float> (20.0 / (decayMs * sampleRate * 0.001));
    return static_cast<float> (std::pow (10.0, -0.05 * dbPerSample));
}

namespace
{
// acc[i] += coefficient[t] * source[t][i] for every term t in order, for
// each sample on its own: the sum of a sample runs in the same order as
// when each contribution is added one after the other.
void addTerms (double* acc, const double* coefficient, const double* const* source, int terms, int n) noexcept
{
    int i = 0;
#if QUARBELL_SIMD_SSE2 || QUARBELL_SIMD_NEON
    using simd::Double2;

    for (; i + 2 <= n; i += 2)
    {
        Double2 a = Double2::load (acc + i);

        for (int t = 0; t < terms; ++t)
            a = a + Double2::set1 (coefficient[t]) * Double2::load (source[t] + i);

        a.store (acc + i);
    }
#endif
    for (; i < n; ++i)
    {
        double a = acc[i];

        for (int t = 0; t < terms; ++t)
            a += coefficient[t] * source[t][i];

        acc[i] = a;
    }
}
} // namespace

void ToneGenerator::process (
    Frame upperFrame, Frame lowerFrame, Frame pedalFrame, const GeneratorBlockSettings& s) noexcept
{
    float* upper = upperFrame.samples;
    float* lower = lowerFrame.samples;
    float* pedal = pedalFrame.samples;
    const int numSamples = upperFrame.numSamples;

    for (int done = 0; done < numSamples; done += chunkSize)
        renderChunk (upper + done, lower + done, pedal == nullptr ? nullptr : pedal + done,
            std::min (chunkSize, numSamples - done), s);
}

// Every contribution (drawbar or percussion) is formed exactly as in a plain
// sample-by-sample loop over the slots, and a sample's contributions are added
// in that same order, in double precision, then rounded to float once. The
// work is arranged by key instead of by sample: the wheels a chunk needs are
// read once, and a key whose envelope and contacts are settled adds its
// drawbars over the whole chunk in one pass.
void ToneGenerator::renderChunk (
    float* upper, float* lower, float* pedal, int n, const GeneratorBlockSettings& s) noexcept
{
    const double upperScale = 2.0 * s.balance;
    const double lowerScale = 2.0 * (1.0 - s.balance);
    const double leakageScale = 0.01 * s.leakage;

    // The percussion envelope does not depend on the keys within a block.
    // Once the decay has finished, the fade takes the level on down to 0.
    double percLevel[chunkSize];
    alignas (16) double percScale[chunkSize];
    int percCount = 0; // samples up to the last one that sounds the percussion

    for (int i = 0; i < n; ++i)
    {
        if (percEnvelope > percussionThreshold)
            percEnvelope *= s.percDecayFactor;
        else if (percFade > 0.0)
            percFade = std::max (0.0, percFade - percFadeStep);

        const bool sounding = s.percussionOn && percFade > 0.0;
        percLevel[i] = sounding ? percEnvelope * percFade : 0.0;
        percScale[i] = upperScale * percLevel[i];

        if (sounding)
            percCount = i + 1;
    }

    // Each pedal term's gain in the drawbar place its slots keep it in.
    float pedalGains[numDrawbars] {};

    for (int t = 0; t < numPedalTerms; ++t)
        pedalGains[t] = s.pedalGain[pedalTerms[t].drawbar] * pedalTerms[t].level;

    // Upper keys whose release ends in this chunk while the percussion sounds
    // hand it on to a fading tail on its wheel, from the next sample on.
    int tailWheel[numKeySlots];
    int tailFrom[numKeySlots];
    double tailLevel[numKeySlots];
    int tailStarts = 0;

    // Which wheels this chunk reads. A drawbar at gain 0 adds exact zeros: skipped.
    bool needSamples[numTonewheels] {};
    bool needLeaked[numTonewheels] {};

    for (const auto& key : keySlots)
    {
        if (!key.active)
            continue;

        const bool isUpper = key.manual == upperManual;
        const float* gains = isUpper ? s.upperGain : s.lowerGain;

        for (int k = 0; k < numDrawbars; ++k)
            if (gains[k] != 0.0f)
                needLeaked[key.wheel[k]] = true;

        if (isUpper && percCount > 0)
            needSamples[key.wheel[s.percDrawbar]] = true;
    }

    for (const auto& key : pedalSlots)
        if (key.active)
            for (int t = 0; t < numPedalTerms; ++t)
                if (pedalGains[t] != 0.0f)
                    needLeaked[key.wheel[t]] = true;

    for (int w = 0; w < numTonewheels; ++w)
        if (percTail[w] > 0.0)
            needSamples[w] = true;

    for (int w = 0; w < numTonewheels; ++w)
    {
        if (needLeaked[w])
        {
            needSamples[w] = true;

            if (leakageMap[w] > 0)
                needSamples[leakageMap[w] - 1] = true;
        }
    }

    for (int w = 0; w < numTonewheels; ++w)
    {
        if (!needSamples[w])
            continue;

        double* out = wheelSamples[w];
        const int32_t end = twStart[w] + twLength[w];
        int32_t pos = wheelPos[w];

        for (int i = 0; i < n;)
        {
            const int run = std::min (n - i, (int) (end - pos));
            const float* from = twTable + pos;

            for (int j = 0; j < run; ++j)
                out[i + j] = (double) from[j];

            i += run;
            pos += run;

            if (pos == end)
                pos = twStart[w];
        }
    }

    const double* leaked[numTonewheels] {};

    for (int w = 0; w < numTonewheels; ++w)
    {
        if (!needLeaked[w])
            continue;

        const int partner = leakageMap[w];

        if (partner < 0)
        {
            leaked[w] = wheelSamples[w];
            continue;
        }

        const double* own = wheelSamples[w];
        const double* other = wheelSamples[partner - 1];
        double* out = leakedSamples[w];

        for (int i = 0; i < n; ++i)
            out[i] = own[i] + leakageScale * other[i];

        leaked[w] = out;
    }

    alignas (16) double sum[3][chunkSize];

    for (int i = 0; i < n; ++i)
        sum[0][i] = sum[1][i] = sum[2][i] = 0.0;

    bool anyUpperHeld = false;

    // The manuals' slots, then the pedals'. A key adds itself over the chunk
    // and moves its envelope and age on. The pedals follow the balance as the
    // lower manual does.
    for (int slotIndex = 0; slotIndex < numKeySlots + numPedalSlots; ++slotIndex)
    {
        KeySlot& key = slotIndex < numKeySlots ? keySlots[slotIndex] : pedalSlots[slotIndex - numKeySlots];

        if (!key.active)
            continue;

        const bool isUpper = key.manual == upperManual;
        const bool isPedal = key.manual == pedalDivision;
        const double manualScale = isUpper ? upperScale : lowerScale;
        const float* gains = isPedal ? pedalGains : isUpper ? s.upperGain : s.lowerGain;
        double* out = sum[isPedal ? 2 : isUpper ? 0 : 1];
        const double* percSource = wheelSamples[key.wheel[s.percDrawbar]];

        int lastContact = 0;
        for (int k = 0; k < numDrawbars; ++k)
            lastContact = std::max (lastContact, (int) key.contactDelay[k]);

        const bool settled = !key.released && key.envelope == 1.0f && key.age > lastContact
            && key.age <= std::numeric_limits<int32_t>::max () - n;

        if (settled)
        {
            // Envelope steady at 1, every contact closed: the same terms for the whole chunk.
            const double scale = manualScale * key.envelope;
            double coefficient[numDrawbars];
            const double* source[numDrawbars];
            int terms = 0;

            for (int k = 0; k < numDrawbars; ++k)
            {
                if (gains[k] != 0.0f)
                {
                    coefficient[terms] = scale * gains[k];
                    source[terms] = leaked[key.wheel[k]];
                    ++terms;
                }
            }

            addTerms (out, coefficient, source, terms, n);

            if (isUpper && percCount > 0)
                for (int i = 0; i < percCount; ++i)
                    out[i] += percScale[i] * percSource[i];

            key.age += n;
        }
        else
        {
            for (int i = 0; i < n && key.active; ++i)
            {
                if (key.released)
                {
                    key.envelope -= s.releaseStep;

                    if (key.envelope <= 0.0f)
                    {
                        // Still heard in this sample, with the value reached.
                        key.active = false;
                        key.released = false;
                    }
                }
                else if (key.envelope > 1.0f)
                {
                    key.envelope -= s.keyClickStep;
                    if (key.envelope < 1.0f)
                        key.envelope = 1.0f;
                }
                else if (key.envelope < 1.0f)
                {
                    key.envelope += s.keyClickStep;
                    if (key.envelope > 1.0f)
                        key.envelope = 1.0f;
                }

                // Saturating, so a key held for hours keeps its contacts closed.
                if (key.age < std::numeric_limits<int32_t>::max ())
                    ++key.age;

                const double scale = manualScale * key.envelope;
                double value = out[i];

                for (int k = 0; k < numDrawbars; ++k)
                    if (gains[k] != 0.0f && key.age > key.contactDelay[k])
                        value += scale * gains[k] * leaked[key.wheel[k]][i];

                if (isUpper && i < percCount)
                    value += percScale[i] * percSource[i];

                out[i] = value;

                if (!key.active && isUpper && i < percCount && percLevel[i] > 0.0)
                {
                    tailWheel[tailStarts] = key.wheel[s.percDrawbar];
                    tailFrom[tailStarts] = i + 1;
                    tailLevel[tailStarts] = percLevel[i];
                    ++tailStarts;
                }
            }
        }

        // A slot whose release ended in the last sample no longer holds the manual.
        if (isUpper && key.active)
            anyUpperHeld = true;
    }

    noUpperKeyHeld = !anyUpperHeld;
    renderPercussionTails (sum[0], n, upperScale, s.percussionOn, tailWheel, tailFrom, tailLevel, tailStarts);

    for (int w = 0; w < numTonewheels; ++w)
    {
        int32_t offset = wheelPos[w] - twStart[w] + n;

        if (offset >= twLength[w])
            offset = offset - twLength[w] < twLength[w] ? offset - twLength[w] : offset % twLength[w];

        wheelPos[w] = twStart[w] + offset;
    }

    for (int i = 0; i < n; ++i)
    {
        upper[i] = static_cast<float> (static_cast<float> (sum[0][i]) * outputScale);
        lower[i] = static_cast<float> (static_cast<float> (sum[1][i]) * outputScale);
    }

    if (pedal != nullptr)
        for (int i = 0; i < n; ++i)
            pedal[i] = static_cast<float> (static_cast<float> (sum[2][i]) * outputScale);
}

// Each tail falls linearly to 0 within percFadeMs of its last start; a key
// ending on a wheel whose tail still sounds adds its level to it.
void ToneGenerator::renderPercussionTails (double* out, int n, double upperScale, bool heard, const int* startWheel,
    const int* startFrom, const double* startLevel, int starts) noexcept
{
    bool sounding[numTonewheels] {};

    for (int w = 0; w < numTonewheels; ++w)
        sounding[w] = percTail[w] > 0.0;

    for (int e = 0; e < starts; ++e)
        sounding[startWheel[e]] = true;

    for (int w = 0; w < numTonewheels; ++w)
    {
        if (!sounding[w])
            continue;

        double level = percTail[w];
        double step = percTailStep[w];
        const double* wheel = wheelSamples[w];

        auto start = [&] (int at)
        {
            for (int e = 0; e < starts; ++e)
            {
                if (startWheel[e] == w && startFrom[e] == at)
                {
                    level += startLevel[e];
                    step = level * percFadeStep;
                }
            }
        };

        for (int i = 0; i < n; ++i)
        {
            start (i);

            if (level <= 0.0)
                continue;

            level -= step;

            if (level <= 0.0)
                level = 0.0;
            else if (heard)
                out[i] += upperScale * level * wheel[i];
        }

        start (n); // a key that ended on the last sample: its tail starts with the next chunk
        percTail[w] = level;
        percTailStep[w] = step;
    }
}

} // namespace quarbell
