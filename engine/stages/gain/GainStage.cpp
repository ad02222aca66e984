#include "stages/gain/GainStage.h"

#include "Parameters.h"

#include <algorithm>
#include <cmath>

namespace quarbell
{

void GainStage::prepare (double sampleRate, int) noexcept
{
    coefficient = 1.0f - static_cast<float> (std::exp (-1.0 / (timeConstantSeconds * sampleRate)));
}

void GainStage::process (Frame leftFrame, Frame rightFrame, const GainSettings& settings) noexcept
{
    float* left = leftFrame.samples;
    float* right = rightFrame.samples;
    const int numSamples = leftFrame.numSamples;
    const float target = settings.gain;

    // A glide never starts from a broken value (a NaN target once given).
    if (jump || !std::isfinite (gain))
    {
        gain = target;
        jump = false;
    }

    if (gain == target)
    {
        if (target == 1.0f)
            return;

        for (int i = 0; i < numSamples; ++i)
        {
            left[i] *= target;
            right[i] *= target;
        }

        return;
    }

    // The gain in a register: the samples written may not be read back
    // into the glide's chain of arithmetic.
    const float c = coefficient;
    float g = gain;

    for (int i = 0; i < numSamples; ++i)
    {
        g += c * (target - g);

        if (std::abs (target - g) < snapDistance)
            g = target;

        left[i] *= g;
        right[i] *= g;
    }

    gain = g;
}

bool GainStage::restsAt (const GainSettings& settings) const noexcept
{
    return jump || !std::isfinite (gain) || gain == settings.gain;
}

namespace
{
// Steps the moving glides sample by sample from `from`, writing their gains
// (a glide not moving gives its target), until one lands close enough to
// its target to snap: returns that sample, stepped but not written, or `to`.
// Landing leaves the loop rather than choosing a value, so that each glide's
// chain of arithmetic stays free of the test.
template <bool MovingA, bool MovingB>
int glideUntilLanding (float& x, float ta, float ca, float* outA, float& y, float tb, float cb, float* outB, int from,
    int to, float snapDistance) noexcept
{
    for (int i = from; i < to; ++i)
    {
        bool landed = false;

        if constexpr (MovingA)
        {
            x += ca * (ta - x);
            landed = std::abs (ta - x) < snapDistance;
        }

        if constexpr (MovingB)
        {
            y += cb * (tb - y);
            landed = landed || std::abs (tb - y) < snapDistance;
        }

        if (landed)
            return i;

        outA[i] = MovingA ? x : ta;
        outB[i] = MovingB ? y : tb;
    }

    return to;
}

// One stage's way through its stretches.
struct Walk
{
    GainStretch* stretches;
    int count;
    float* gains;
    int next = 0; // the stretch to begin next
    int end = 0; // one past the current stretch
    float target = 1.0f;
    bool moving = false; // not at its target at the stretch's start
};
} // namespace

void GainStage::glideTogether (GainStage& a, GainStretch* aStretches, int numA, float* aGains, GainStage& b,
    GainStretch* bStretches, int numB, float* bGains) noexcept
{
    GainStage* stages[2] { &a, &b };
    Walk walks[2] { { aStretches, numA, aGains }, { bStretches, numB, bGains } };

    // What process does at a stretch's start.
    const auto begin = [&stages, &walks] (int which) noexcept
    {
        GainStage& stage = *stages[which];
        Walk& w = walks[which];
        GainStretch& stretch = w.stretches[w.next++];
        w.target = stretch.settings.gain;

        if (stage.jump || !std::isfinite (stage.gain))
        {
            stage.gain = w.target;
            stage.jump = false;
        }

        stretch.leavesAlone = stage.gain == w.target && w.target == 1.0f;
        w.moving = !(stage.gain == w.target);
        w.end = stretch.from + stretch.numSamples;
    };

    const auto beginDue = [&walks, &begin] (int at) noexcept
    {
        for (int which = 0; which < 2; ++which)
            while (walks[which].end == at && walks[which].next < walks[which].count)
                begin (which);
    };

    // The samples from..to of both glides; each chain as in process. A
    // glide that lands on its target stays there: it then scales by the
    // target, as process does once its gain equals it.
    const auto glide = [&a, &b] (float& ga, float ta, float* outA, bool& movingA, float& gb, float tb, float* outB,
                           bool& movingB, int from, int to) noexcept
    {
        const float ca = a.coefficient, cb = b.coefficient;
        float x = ga, y = gb;

        for (int i = from; i < to;)
        {
            if (movingA && movingB)
                i = glideUntilLanding<true, true> (x, ta, ca, outA, y, tb, cb, outB, i, to, snapDistance);
            else if (movingA)
                i = glideUntilLanding<true, false> (x, ta, ca, outA, y, tb, cb, outB, i, to, snapDistance);
            else if (movingB)
                i = glideUntilLanding<false, true> (x, ta, ca, outA, y, tb, cb, outB, i, to, snapDistance);
            else
                i = glideUntilLanding<false, false> (x, ta, ca, outA, y, tb, cb, outB, i, to, snapDistance);

            if (i == to)
                break;

            // Sample i stepped, and a glide landed in it.
            if (movingA && std::abs (ta - x) < snapDistance)
            {
                x = ta;
                movingA = false;
            }

            if (movingB && std::abs (tb - y) < snapDistance)
            {
                y = tb;
                movingB = false;
            }

            outA[i] = movingA ? x : ta;
            outB[i] = movingB ? y : tb;
            ++i;
        }

        ga = x;
        gb = y;
    };

    beginDue (0);
    int at = 0;

    while (at < walks[0].end && at < walks[1].end)
    {
        const int to = std::min (walks[0].end, walks[1].end);
        glide (
            a.gain, walks[0].target, aGains, walks[0].moving, b.gain, walks[1].target, bGains, walks[1].moving, at, to);
        at = to;
        beginDue (at);
    }
}

void GainStage::apply (Frame leftFrame, Frame rightFrame, const float* gains) noexcept
{
    float* left = leftFrame.samples;
    float* right = rightFrame.samples;

    for (int i = 0; i < leftFrame.numSamples; ++i)
    {
        left[i] *= gains[i];
        right[i] *= gains[i];
    }
}

float expressionGain (float expression) noexcept
{
    if (expression >= 1.0f)
        return 1.0f;

    const float closed = 1.0f - std::max (expression, 0.0f);
    return std::pow (10.0f, swellFloorDecibels * closed / 20.0f);
}

float volumeGain (float decibels) noexcept
{
    const auto& range = parameterInfo (ParameterId::volume);

    if (decibels == 0.0f)
        return 1.0f;

    return std::pow (10.0f, std::clamp (decibels, range.minimum, range.maximum) / 20.0f);
}

} // namespace quarbell
