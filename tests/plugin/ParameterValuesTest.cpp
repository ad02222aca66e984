// The core's plain parameter store against the framework's parameter objects
// it stands in for (renderer, presets, program changes): every parameter of
// the table, over its whole range and beyond, must keep the same bits.

#include <ParameterObjects.h>
#include <ParameterValues.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

namespace
{
constexpr float infinity = std::numeric_limits<float>::infinity ();

std::uint32_t bitsOf (float value)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

// Equal bits; any NaN matches any NaN (its payload carries no value).
bool same (float a, float b)
{
    return (std::isnan (a) && std::isnan (b)) || bitsOf (a) == bitsOf (b);
}

std::string spelled (float value)
{
    std::ostringstream text;
    text << std::setprecision (9) << value << " (0x" << std::hex << bitsOf (value) << ")";
    return text.str ();
}

// A value and its two float neighbours.
void addWithNeighbours (std::vector<float>& values, float v)
{
    values.push_back (std::nextafter (v, -infinity));
    values.push_back (v);
    values.push_back (std::nextafter (v, infinity));
}

// Values in a parameter's own range: a fine grid with both ends, the
// midpoint, the values just inside and outside the ends, every whole number
// and half-way point of a stepped range with their neighbours, far outside,
// and infinities.
std::vector<float> plainInputs (const quarbell::ParameterInfo& info)
{
    const float lo = info.minimum, hi = info.maximum, span = hi - lo;
    std::vector<float> values;
    constexpr int steps = 2000;

    for (int k = 0; k <= steps; ++k)
        values.push_back (lo + span * (float) k / (float) steps);

    for (const float v : { lo, hi, lo + span * 0.5f, 0.0f })
        addWithNeighbours (values, v);

    for (float whole = std::floor (lo) - 1.0f; whole <= hi + 1.0f; whole += 1.0f)
        for (const float v : { whole, whole + 0.5f, whole + 0.25f })
            addWithNeighbours (values, v);

    for (const float v : { lo - 1.0f, hi + 1.0f, lo - span, hi + span, -1.0e30f, 1.0e30f, -0.0f, infinity, -infinity })
        values.push_back (v);

    return values;
}

// Normalised values: a fine grid, each stepped position and half-way point
// with its neighbours, the switch threshold, the ends and beyond.
std::vector<float> normalisedInputs (const quarbell::ParameterInfo& info)
{
    std::vector<float> values;
    constexpr int steps = 4096;

    for (int k = 0; k <= steps; ++k)
        values.push_back ((float) k / (float) steps);

    const int positions = (int) (info.maximum - info.minimum);

    if (info.kind != quarbell::ParameterKind::continuous && positions > 0)
        for (int k = 0; k <= positions; ++k)
        {
            addWithNeighbours (values, (float) k / (float) positions);
            addWithNeighbours (values, ((float) k + 0.5f) / (float) positions);
        }

    for (const float v : { 0.0f, 0.5f, 1.0f, std::numeric_limits<float>::denorm_min () })
        addWithNeighbours (values, v);

    for (const float v : { -0.0f, -0.5f, 1.5f, -1.0e30f, 1.0e30f, infinity, -infinity })
        values.push_back (v);

    return values;
}

// Writes each input to a parameter's store and to its framework object the
// same way and compares both readings, normalised and in the parameter's own
// range. Reports the first few differences of a parameter and counts them.
int differencesOver (int index, const std::vector<float>& plain, const std::vector<float>& normalised)
{
    const auto& info = quarbell::parameterTable[(std::size_t) index];
    const auto object = quarbell::createParameter (info);
    quarbell::ParameterValues store;
    int differences = 0;

    auto compare = [&] (const char* how, float input)
    {
        const float storeNormalised = store.normalisedValue (index), objectNormalised = object->getValue ();
        const float storePlain = store.plainValue (index), objectPlain = quarbell::plainValue (*object);

        if (same (storeNormalised, objectNormalised) && same (storePlain, objectPlain))
            return;

        if (++differences <= 5)
            ADD_FAILURE () << info.id << ", " << how << " " << spelled (input) << ": normalised "
                           << spelled (storeNormalised) << " in the store, " << spelled (objectNormalised)
                           << " in the object; own range " << spelled (storePlain) << " in the store, "
                           << spelled (objectPlain) << " in the object";
    };

    // Fresh: the defaults agree before anything is written.
    compare ("default", info.defaultValue);

    // As a host or the editor sets a value in the parameter's own range, and
    // as the plug-in writes back a value the organ changed.
    for (const float v : plain)
    {
        store.setPlainValue (index, v);
        object->setValue (object->convertTo0to1 (v));
        compare ("own-range value", v);
    }

    // As a host automates it and a saved state or a preset restores it.
    for (const float n : normalised)
    {
        store.setNormalisedValue (index, n);
        object->setValue (n);
        compare ("normalised value", n);
    }

    return differences;
}
} // namespace

TEST (ParameterValues, EveryParameterKeepsTheObjectsBitsOverItsWholeRange)
{
    ASSERT_EQ (quarbell::numParameters, (int) quarbell::parameterTable.size ());

    for (int i = 0; i < quarbell::numParameters; ++i)
    {
        const auto& info = quarbell::parameterTable[(std::size_t) i];
        EXPECT_EQ (differencesOver (i, plainInputs (info), normalisedInputs (info)), 0) << info.id;
    }
}

// A NaN from a host: the objects' rounding turns it into the first step of a
// whole-number parameter, and so does the store's.
TEST (ParameterValues, NotANumberReadsAsInTheObjects)
{
    const std::vector<float> nan { std::numeric_limits<float>::quiet_NaN () };

    for (int i = 0; i < quarbell::numParameters; ++i)
        EXPECT_EQ (differencesOver (i, nan, nan), 0) << quarbell::parameterTable[(std::size_t) i].id;
}

// The whole store at once reads as the organ would read the objects.
TEST (ParameterValues, OrganSettingsAreEveryObjectsValueInItsOwnRange)
{
    quarbell::ParameterValues store;
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> objects;

    for (int i = 0; i < quarbell::numParameters; ++i)
    {
        objects.push_back (quarbell::createParameter (quarbell::parameterTable[(std::size_t) i]));
        const float n = (float) (i + 1) / (float) (quarbell::numParameters + 2);
        store.setNormalisedValue (i, n);
        objects.back ()->setValue (n);
    }

    const auto settings = store.organSettings ();

    for (int i = 0; i < quarbell::numParameters; ++i)
        EXPECT_EQ (bitsOf (settings.values[(std::size_t) i]), bitsOf (quarbell::plainValue (*objects[(std::size_t) i])))
            << quarbell::parameterTable[(std::size_t) i].id;
}
