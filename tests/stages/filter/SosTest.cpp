#include <stages/filter/Sos.h>
#include <tables/FilterSets.h>

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#if defined(__SSE2__) || defined(__x86_64__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#define QUARBELL_TEST_HAS_DAZ 1
#endif

using namespace quarbell;

namespace
{

Frame frameOf (std::vector<float>& v, int rate = 48000)
{
    return { v.data (), (int32_t) v.size (), rate };
}

// A deterministic, broadband test signal.
std::vector<float> noise (int n, uint32_t seed = 12345)
{
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
    {
        seed = seed * 1664525u + 1013904223u;
        x = (float) ((double) (seed >> 8) / 8388608.0 - 1.0) * 0.5f;
    }
    return v;
}

const FilterFamily allFamilies[] { FilterFamily::preamp, FilterFamily::lowCut, FilterFamily::horn,
    FilterFamily::hornHighPass, FilterFamily::bass };

// One section whose state update is b1*x into z1 and b2*x into z2, with
// nothing fed back, so one sample of 1 writes b1 and b2 into the state.
struct ProbeSet
{
    float sos[6];
    float gains[2] { 1.0f, 1.0f };

    ProbeSet (float b0, float b1, float b2)
        : sos { b0, b1, b2, 1.0f, 0.0f, 0.0f }
    {
    }
    SosSet set () const { return { sos, gains, 1 }; }
};

} // namespace

TEST (Sos, ZerosThroughAFreshFilterStayZero)
{
    for (auto family : allFamilies)
        for (int rate : filterRates)
        {
            Sos sos;
            sos.bind (filterSet (family, rate));
            std::vector<float> block (512, 0.0f);
            sos.SosApply (frameOf (block, rate));

            for (float v : block)
                ASSERT_EQ (v, 0.0f) << (int) family << " @ " << rate;
            for (int s = 0; s < Sos::maxSections; ++s)
                ASSERT_TRUE (sos.state1 (s) == 0.0f && sos.state2 (s) == 0.0f) << (int) family << " @ " << rate;
        }
}

TEST (Sos, BindClearsState)
{
    Sos sos;
    sos.bind (filterSet (FilterFamily::horn, 48000));
    auto block = noise (256);
    sos.SosApply (frameOf (block));
    ASSERT_NE (sos.state1 (0), 0.0f);

    sos.bind (filterSet (FilterFamily::horn, 96000));
    for (int s = 0; s < Sos::maxSections; ++s)
        EXPECT_TRUE (sos.state1 (s) == 0.0f && sos.state2 (s) == 0.0f) << s;
    EXPECT_EQ (sos.sections (), 30);
}

TEST (Sos, TinyStateIsClearedAndOtherStateKeptWhole)
{
    struct Case
    {
        float written;
        float stored;
    };
    const Case cases[] {
        { 1e-9f, 0.0f },
        { -1e-9f, 0.0f },
        { 2.9e-8f, 0.0f },
        { 0x1p-25f, 0.0f },
        { -0x1p-25f, 0.0f },
        { 3.1e-8f, 3.1e-8f }, // just above: kept, not rounded to a grid next to 1
        { 0.3f, 0.3f },
        { -0.3f, -0.3f },
        { 3.0f, 3.0f },
    };

    for (const auto& c : cases)
    {
        ProbeSet probe (0.0f, c.written, c.written);
        Sos sos;
        sos.bind (probe.set ());
        std::vector<float> one { 1.0f };
        sos.SosApply (frameOf (one));

        EXPECT_EQ (sos.state1 (0), c.stored) << c.written;
        EXPECT_EQ (sos.state2 (0), c.stored) << c.written;
    }
}

TEST (Sos, TinyOutputIsFlushedToZero)
{
    ProbeSet pass (1.0f, 0.0f, 0.0f);
    Sos sos;
    sos.bind (pass.set ());
    std::vector<float> block { 5e-11f, -9e-11f, 2e-10f, -3e-10f };
    sos.SosApply (frameOf (block));

    EXPECT_EQ (block[0], 0.0f);
    EXPECT_EQ (block[1], 0.0f);
    EXPECT_EQ (block[2], 2e-10f);
    EXPECT_EQ (block[3], -3e-10f);
}

TEST (Sos, LowCutImpulseResponse)
{
    Sos sos;
    sos.bind (filterSet (FilterFamily::lowCut, 48000));
    std::vector<float> block (96000, 0.0f);
    block[0] = 1.0f;
    sos.SosApply (frameOf (block));

    EXPECT_NEAR (block[0], 0.99722707f, 1e-7f);
    // High-pass: the next samples pull back below zero and the tail decays.
    EXPECT_LT (block[1], 0.0f);
    EXPECT_LT (std::abs (block[block.size () - 1]), 1e-6f);

    double sum = 0.0;
    for (float v : block)
        sum += v;
    // No DC gain: what is left is float rounding along the 2 s tail (a state
    // rounded to a fixed grid next to 1 leaves a stuck offset, summing to ~180).
    EXPECT_NEAR (sum, 0.0, 0.01);
}

TEST (Sos, SplitBlocksMatchOneBlock)
{
    for (auto family : allFamilies)
        for (int rate : { 44100, 192000 })
        {
            const auto input = noise (1000, 99u + (uint32_t) family);
            Sos whole, halves;
            whole.bind (filterSet (family, rate));
            halves.bind (filterSet (family, rate));

            auto a = input;
            whole.SosApply (frameOf (a, rate));

            auto b = input;
            halves.SosApply ({ b.data (), 377, rate });
            halves.SosApply ({ b.data () + 377, 623, rate });

            ASSERT_EQ (0, std::memcmp (a.data (), b.data (), a.size () * sizeof (float)))
                << (int) family << " @ " << rate;
        }
}

TEST (Sos, EmptyFrameLeavesState)
{
    Sos sos;
    sos.bind (filterSet (FilterFamily::bass, 48000));
    auto block = noise (300);
    sos.SosApply (frameOf (block));

    Sos before = sos;
    sos.SosApply ({ nullptr, 0, 48000 });

    const auto bits = [] (float v)
    {
        uint32_t b;
        std::memcpy (&b, &v, sizeof b);
        return b;
    };

    for (int s = 0; s < Sos::maxSections; ++s)
    {
        EXPECT_EQ (bits (before.state1 (s)), bits (sos.state1 (s))) << s;
        EXPECT_EQ (bits (before.state2 (s)), bits (sos.state2 (s))) << s;
    }
}

TEST (Sos, NoSectionsAppliesOnlyTheGain)
{
    const float half[1] { 0.5f };
    Sos sos;
    sos.bind ({ nullptr, half, 0 });
    std::vector<float> block { 1.0f, -0.25f, 0.75f };
    sos.SosApply (frameOf (block));

    EXPECT_EQ (block, (std::vector<float> { 0.5f, -0.125f, 0.375f }));
}

TEST (Sos, UnityGainSkipsTheMultiply)
{
#ifdef QUARBELL_TEST_HAS_DAZ
    // With denormals-are-zero a multiply by 1 would flush a denormal sample;
    // untouched, it passes unchanged.
    const unsigned savedCsr = _mm_getcsr ();
    _mm_setcsr (savedCsr | 0x8040u); // flush-to-zero and denormals-are-zero

    const float denormal = 1e-40f;
    volatile float one = 1.0f;
    const bool multiplyFlushes = (denormal * one) == 0.0f;

    const float unity[1] { 1.0f };
    Sos sos;
    sos.bind ({ nullptr, unity, 0 });
    std::vector<float> block { denormal, -denormal };
    sos.SosApply (frameOf (block));

    _mm_setcsr (savedCsr);

    if (!multiplyFlushes)
        GTEST_SKIP () << "denormals-are-zero has no effect here";

    EXPECT_EQ (block[0], denormal);
    EXPECT_EQ (block[1], -denormal);
#else
    GTEST_SKIP () << "needs SSE control of denormals";
#endif
}

TEST (Sos, SilenceAfterSignalDecaysToZero)
{
    // The snapped state must not sustain a limit cycle once the input stops.
    for (auto family : allFamilies)
        for (int rate : filterRates)
        {
            Sos sos;
            sos.bind (filterSet (family, rate));
            auto block = noise (4096);
            sos.SosApply (frameOf (block, rate));

            std::vector<float> silence ((size_t) rate * 2, 0.0f);
            sos.SosApply (frameOf (silence, rate));

            float tail = 0.0f;
            for (size_t i = silence.size () - 4800; i < silence.size (); ++i)
                tail = std::max (tail, std::abs (silence[i]));
            EXPECT_LT (tail, 1e-4f) << (int) family << " @ " << rate;
        }
}

// One cascade after another as one wavefront: the same bits, output and
// state, as the two run in turn, however long the two are (a pass boundary
// of the vector code inside, at or outside the joint) and whatever their
// gains, over blocks of changing size.
TEST (Sos, ThenGivesTheBitsOfOneCascadeAfterTheOther)
{
    // A chain of n sections, each a gentle resonance, with its overall gain.
    struct Chain
    {
        std::vector<float> sos, gains;

        Chain (int n, float gain, float seed)
        {
            for (int s = 0; s < n; ++s)
            {
                const float r = 0.3f + 0.01f * (float) ((s * 7 + (int) seed) % 40);
                sos.insert (sos.end (), { 0.6f, 0.2f * seed, -0.1f, 1.0f, -r, 0.25f * r * r });
                gains.push_back (1.0f);
            }

            gains.push_back (gain);
        }

        SosSet set () const { return { sos.data (), gains.data (), (int32_t) (gains.size () - 1) }; }
    };

    struct Case
    {
        int first, second;
        float firstGain, secondGain;
    };
    const Case cases[] {
        { 30, 2, 0.105855852f, 0.9f }, // the horn and its high-pass
        { 25, 1, 0.0118539995f, 0.99f }, // the preamp and the low cut
        { 1, 1, 2.0f, 0.5f },
        { 3, 1, 1.0f, 1.0f }, // unity gains: nothing multiplied
        { 4, 4, 0.5f, 1.0f },
        { 16, 16, 0.25f, 4.0f }, // the joint on a four-lane pass boundary
        { 8, 9, 3.0f, 1.0f }, // the joint inside a pass
        { 0, 5, 0.5f, 2.0f }, // an empty first cascade still applies its gain
        { 30, 30, 0.75f, 1.5f },
    };
    const int blocks[] { 512, 1, 37, 300, 8, 1000 };

    for (const auto& c : cases)
    {
        const Chain a (c.first, c.firstGain, 1.0f), b (c.second, c.secondGain, 2.0f);
        Sos turnA, turnB, chainA, chainB;
        turnA.bind (a.set ());
        turnB.bind (b.set ());
        chainA.bind (a.set ());
        chainB.bind (b.set ());
        auto inTurn = noise (1858, 7u);
        auto chained = inTurn;
        size_t at = 0;

        for (int n : blocks)
        {
            turnA.SosApply ({ inTurn.data () + at, n, 48000 });
            turnB.SosApply ({ inTurn.data () + at, n, 48000 });
            chainA.SosApplyThen (chainB, { chained.data () + at, n, 48000 });
            at += (size_t) n;
        }

        const std::string name = std::to_string (c.first) + " then " + std::to_string (c.second);

        for (float v : inTurn)
            ASSERT_TRUE (std::isfinite (v)) << name;

        ASSERT_EQ (0, std::memcmp (inTurn.data (), chained.data (), inTurn.size () * sizeof (float))) << name;

        for (int s = 0; s < Sos::maxSections; ++s)
        {
            EXPECT_EQ (turnA.state1 (s), chainA.state1 (s)) << name << " section " << s;
            EXPECT_EQ (turnA.state2 (s), chainA.state2 (s)) << name << " section " << s;
            EXPECT_EQ (turnB.state1 (s), chainB.state1 (s)) << name << " section " << s;
            EXPECT_EQ (turnB.state2 (s), chainB.state2 (s)) << name << " section " << s;
        }
    }
}
