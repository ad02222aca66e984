#include "OldFactoryPresetTexts.h"
#include "SettingsTestSupport.h"

#include <Organ.h>
#include <ParameterObjects.h>
#include <presets/FactoryPresets.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>

namespace
{
struct PresetDrawbars
{
    const char* name;
    const char* upper; // drawbar0..8 in eighths
    const char* lower; // lowdrawbar0..8 in eighths
};

const PresetDrawbars presetDrawbars[] {
    { "Corvo Jazz", "000888888", "050888888" },
    { "Lord of rock", "000000000", "000888888" },
    { "Mabrek Gospel", "000488808", "050888888" },
    { "Purple Rock", "004488888", "050888888" },
    { "House Church", "080080880", "008086788" },
    { "Theater Organ", "010232421", "004488888" },
    { "Born To B3", "000080770", "116348888" },
    { "America", "001164778", "228288888" },
    { "5th organ", "088080088", "008828888" },
    { "Shade of Pale White", "200288888", "008818118" },
    { "Wendle's sound of coaster", "000088888", "004488888" },
    { "Dark Solo", "060688888", "282888888" },
    { "Gentle Balad", "088888888", "153888888" },
};

struct PresetRow
{
    const char* id;
    float values[13];
};

// By preset number 1..13, as normalised values.
const PresetRow presetRows[] {
    { "upperLowerBalance", { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
    { "leslieHQBass",
        { 0.47f, 0.39999998f, 0.47f, 0.47f, 0.48999998f, 0.48999998f, 0.48999998f, 0.48999998f, 0.48999998f, 0.47f,
            0.47f, 0.47f, 0.47f } },
    { "leslieGain",
        { 0.3333333f, 0.67676765f, 0.2929293f, 0.67676765f, 0.07070707f, 0.2929293f, 0.2929293f, 0.2929293f, 0.2929293f,
            0.1919192f, 0.1919192f, 0.27272725f, 0.0f } },
    { "leslieOnOff", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
    { "keyClickLevel",
        { 0.248f, 0.2f, 0.222f, 0.222f, 0.288f, 0.222f, 0.222f, 0.222f, 0.222f, 0.222f, 0.222f, 0.2f, 0.2f } },
    { "FastLeslie", { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
    { "percussion", { 1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0 } },
    { "percVol", { 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1 } },
    { "percSpeed", { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1 } },
    { "percFreq", { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0 } },
    { "splitkeyboard", { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
    { "splitlearn", { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
    { "vcUpOnOff", { 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0 } },
    { "vcDownOnOff", { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0 } },
    { "vcMode", { 0.6f, 0.2f, 1, 1, 1, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 1, 1 } },
    { "roomSize",
        { 0.5892222f, 0.28399998f, 0.5892222f, 0.5892222f, 0.5892222f, 0.5892222f, 0.5892222f, 0.5892222f, 0.5892222f,
            0.5892222f, 0.5892222f, 0.0f, 0.31599998f } },
    { "reverbMix", { 0.47f, 0.21f, 0.47f, 0.47f, 0.47f, 0.47f, 0.47f, 0.47f, 0.47f, 0.47f, 0.47f, 0.47f, 0.47f } },
    { "leakageLevel",
        { 0.14f, 0.19999999f, 0.099999994f, 0.099999994f, 0.19f, 0.19f, 0.19f, 0.19f, 0.19f, 0.099999994f, 0.099999994f,
            0.099999994f, 0.099999994f } },
    { "reverbAttenuation",
        { 0.3333333f, 0.6666667f, 0.3333333f, 0.3333333f, 0.3333333f, 0.3333333f, 0.3333333f, 0.3333333f, 0.3333333f,
            0.3333333f, 0.3333333f, 0.3333333f, 0.3333333f } },
};

// Preset k's 37 normalised values by parameter ID.
std::map<std::string, float> expectedPreset (int k)
{
    std::map<std::string, float> values;
    const auto& drawbars = presetDrawbars[k];

    for (int i = 0; i < 9; ++i)
    {
        values["drawbar" + std::to_string (i)] = float (drawbars.upper[i] - '0') / 8.0f;
        values["lowdrawbar" + std::to_string (i)] = float (drawbars.lower[i] - '0') / 8.0f;
    }

    for (const auto& row : presetRows)
        values[row.id] = row.values[k];

    return values;
}
} // namespace

TEST (FactoryPresets, ThirteenNamesInMenuOrder)
{
    ASSERT_EQ (quarbell::numFactoryPresets, 13);

    for (int k = 0; k < quarbell::numFactoryPresets; ++k)
        EXPECT_STREQ (quarbell::factoryPresetsNames[std::size_t (k)], presetDrawbars[k].name);
}

TEST (FactoryPresets, EachTextHoldsTheTablesValuesForAll37ParametersInOrder)
{
    for (int k = 0; k < quarbell::numFactoryPresets; ++k)
    {
        SCOPED_TRACE (presetDrawbars[k].name);
        const auto expected = expectedPreset (k);
        ASSERT_EQ (expected.size (), 37u);

        const auto element = juce::parseXML (quarbell::factoryPresetElementText (k));
        ASSERT_NE (element, nullptr);
        EXPECT_EQ (element->getTagName (), "QUARBELLSETTINGS");
        EXPECT_EQ (element->getNumChildElements (), 0);
        ASSERT_EQ (element->getNumAttributes (), 37);

        for (int i = 0; i < 37; ++i)
        {
            const std::string id = quarbell::parameterTable[std::size_t (i)].id;
            const auto text = element->getAttributeValue (i).toStdString ();
            const float stored = expected.at (id);

            EXPECT_EQ (element->getAttributeName (i).toStdString (), id);
            EXPECT_EQ (float (quarbell::parseSettingsValue (text.c_str ())), stored) << id;
            // Spelled like a saved blob would spell that value.
            EXPECT_EQ (text, quarbell::formatSettingsValue (double (stored))) << id;
        }
    }
}

namespace
{
std::uint32_t bitsOf (float value)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

// What applying an old preset text did: the settings applier on its element,
// the split switch left alone.
void applyOldText (int k, quarbell::SettingsParameters& parameters)
{
    const auto element = juce::parseXML (juce::String (oldFactoryPresetTexts[k]));
    ASSERT_NE (element, nullptr);
    quarbell::applySettings (*element, parameters, "splitkeyboard");
}

// Every parameter away from its default and from any preset value, so each
// value compared afterwards must have come from the preset.
void setAllAway (quarbell::ParameterValues& values)
{
    for (int i = 0; i < quarbell::numParameters; ++i)
        values.setNormalisedValue (i, 0.7f);
}

void setAllAway (const quarbell::ParameterList& parameters)
{
    for (auto* parameter : parameters)
        parameter->setValue (0.7f);
}

// A preset's values written as the organ writes a program change back to
// the plug-in: each applied value in its own range.
void setPresetValues (int k, quarbell::ParameterValues& values)
{
    for (const auto& v : quarbell::factoryPreset (k))
        if (quarbell::presetApplies (v.id))
            values.set (v.id, v.value);
}

void setPresetValues (int k, VelmoranAudioProcessor& processor)
{
    for (const auto& v : quarbell::factoryPreset (k))
        if (quarbell::presetApplies (v.id))
        {
            auto& parameter = processor.parameter (quarbell::indexOf (v.id));
            parameter.setValue (parameter.convertTo0to1 (v.value));
        }
}
} // namespace

TEST (FactoryPresets, EachStoresTheOriginalParametersInOrderAndAppliesAllButTheSplit)
{
    for (int k = 0; k < quarbell::numFactoryPresets; ++k)
    {
        const auto& preset = quarbell::factoryPreset (k);
        SCOPED_TRACE (preset.name);
        EXPECT_STREQ (preset.name, quarbell::factoryPresetsNames[std::size_t (k)]);
        ASSERT_EQ (preset.numValues, quarbell::numOriginalParameters);

        for (int i = 0; i < preset.numValues; ++i)
            EXPECT_EQ (quarbell::indexOf (preset.values[i].id), i);
    }

    for (int i = 0; i < quarbell::numParameters; ++i)
        EXPECT_EQ (quarbell::presetApplies (quarbell::ParameterId (i)),
            std::string (quarbell::parameterTable[std::size_t (i)].id) != "splitkeyboard")
            << i;

    // Taken as the nearest preset, never read outside the table.
    EXPECT_EQ (&quarbell::factoryPreset (-1), &quarbell::factoryPreset (0));
    EXPECT_EQ (&quarbell::factoryPreset (13), &quarbell::factoryPreset (12));
}

// The texts the values replaced are the oracle: the same element, byte for
// byte, and the same host preset element without the split switch.
TEST (FactoryPresets, ElementTextsAreTheOldTextsByteForByte)
{
    for (int k = 0; k < quarbell::numFactoryPresets; ++k)
    {
        SCOPED_TRACE (quarbell::factoryPreset (k).name);
        std::string old = oldFactoryPresetTexts[k];
        EXPECT_EQ (quarbell::factoryPresetElementText (k), old);

        const std::string split = " splitkeyboard=\"0.0\"";
        ASSERT_NE (old.find (split), std::string::npos);
        old.erase (old.find (split), split.size ());
        EXPECT_EQ (quarbell::factoryPresetElementText (k, quarbell::PresetAttributes::applied), old);
    }

    for (const int k : { -1, 13 })
        EXPECT_EQ (quarbell::factoryPresetElementText (k), "");
}

// Each value is exactly what the organ read after the old text: the old
// normalised value set on the parameter, read back in its own range.
TEST (FactoryPresets, EachValueIsWhatTheOrganReadFromTheOldText)
{
    for (int k = 0; k < quarbell::numFactoryPresets; ++k)
    {
        SCOPED_TRACE (quarbell::factoryPreset (k).name);
        const auto element = juce::parseXML (juce::String (oldFactoryPresetTexts[k]));
        ASSERT_NE (element, nullptr);
        ASSERT_EQ (element->getNumAttributes (), quarbell::numOriginalParameters);

        for (const auto& v : quarbell::factoryPreset (k))
        {
            const char* id = quarbell::parameterInfo (v.id).id;
            ASSERT_TRUE (element->hasAttribute (id)) << id;
            quarbell::ParameterValues old;
            old.setNormalisedValue (quarbell::indexOf (v.id),
                float (quarbell::parseSettingsValue (element->getStringAttribute (id).toRawUTF8 ())));

            EXPECT_EQ (bitsOf (v.value), bitsOf (old.get (v.id))) << id << " " << v.value << " " << old.get (v.id);
        }
    }
}

// Applied from the values, through the menu's path or as the organ writes a
// program change back, every parameter ends on the bits the old text gave,
// normalised and in its own range.
TEST (FactoryPresets, AppliedToPlainValuesEveryBitIsAsFromTheOldText)
{
    for (int k = 0; k < quarbell::numFactoryPresets; ++k)
    {
        SCOPED_TRACE (quarbell::factoryPreset (k).name);
        quarbell::ParameterValues old, menu, program;

        for (auto* values : { &old, &menu, &program })
            setAllAway (*values);

        quarbell::ParameterValuesSettings oldView (old);
        applyOldText (k, oldView);
        ASSERT_TRUE (quarbell::applyFactoryPreset (menu, k));
        setPresetValues (k, program);

        for (int i = 0; i < quarbell::numParameters; ++i)
        {
            const char* id = quarbell::parameterTable[std::size_t (i)].id;

            for (const auto* values : { &menu, &program })
            {
                EXPECT_EQ (bitsOf (values->normalisedValue (i)), bitsOf (old.normalisedValue (i))) << id;
                EXPECT_EQ (bitsOf (values->plainValue (i)), bitsOf (old.plainValue (i))) << id;
            }
        }

        EXPECT_EQ (menu.normalisedValue (quarbell::indexOf (quarbell::ParameterId::splitkeyboard)), 0.7f);
    }
}

TEST_F (SettingsTest, AppliedToTheParameterObjectsEveryBitIsAsFromTheOldText)
{
    for (int k = 0; k < quarbell::numFactoryPresets; ++k)
    {
        SCOPED_TRACE (quarbell::factoryPreset (k).name);
        VelmoranAudioProcessor old, program;
        auto& menu = processor;

        for (auto* p : { &old, &menu, &program })
            setAllAway (p->getParameters ());

        quarbell::ParameterListSettings oldView (old.getParameters ());
        applyOldText (k, oldView);
        ASSERT_TRUE (quarbell::applyFactoryPreset (menu.getParameters (), k));
        setPresetValues (k, program);

        // And the core's store, which the renderer applies presets to.
        quarbell::ParameterValues plain;
        setAllAway (plain);
        quarbell::applyFactoryPreset (plain, k);

        for (int i = 0; i < quarbell::numParameters; ++i)
        {
            const char* id = quarbell::parameterTable[std::size_t (i)].id;
            const auto& expected = old.parameter (i);

            for (const auto* p : { &menu, &program })
            {
                EXPECT_EQ (bitsOf (p->parameter (i).getValue ()), bitsOf (expected.getValue ())) << id;
                EXPECT_EQ (bitsOf (quarbell::plainValue (p->parameter (i))), bitsOf (quarbell::plainValue (expected)))
                    << id;
            }

            EXPECT_EQ (bitsOf (plain.normalisedValue (i)), bitsOf (expected.getValue ())) << id;
            EXPECT_EQ (bitsOf (plain.plainValue (i)), bitsOf (quarbell::plainValue (expected))) << id;
        }
    }
}

// A program change in the core sets what the old texts set, the split
// excepted, to the values the organ read from them, and leaves the rest
// (the split and the parameters added later) as they were.
TEST (FactoryPresets, ProgramChangeSetsWhatTheOldTextsSet)
{
    auto organ = std::make_unique<quarbell::Organ> ();
    organ->prepare (48000.0, 64);

    for (int k = 0; k < quarbell::numFactoryPresets; ++k)
    {
        SCOPED_TRACE (quarbell::factoryPreset (k).name);
        const auto element = juce::parseXML (juce::String (oldFactoryPresetTexts[k]));
        ASSERT_NE (element, nullptr);
        quarbell::ParameterValues old;
        quarbell::ParameterValuesSettings oldView (old);
        applyOldText (k, oldView);

        // Values no preset holds, so that any write shows.
        quarbell::OrganSettings settings;
        for (int i = 0; i < quarbell::numParameters; ++i)
            settings.values[std::size_t (i)] = quarbell::parameterTable[std::size_t (i)].maximum;
        const auto before = settings;

        const uint8_t change[] { 0xc0, (uint8_t) k };
        const quarbell::MidiEvent event { change, 2, 0 };
        float left = 0.0f, right = 0.0f;
        organ->process (&left, &right, 0, settings, &event, 1);

        for (int i = 0; i < quarbell::numParameters; ++i)
        {
            const std::string id = quarbell::parameterTable[std::size_t (i)].id;
            const auto index = std::size_t (i);
            const bool applied = element->hasAttribute (id) && id != "splitkeyboard";
            EXPECT_EQ (bitsOf (settings.values[index]), bitsOf (applied ? old.plainValue (i) : before.values[index]))
                << id;
        }
    }
}

// A preset sets the original parameters but the split switch, and leaves
// the ones added later alone.
TEST_F (SettingsTest, EveryFactoryPresetSetsAllButTheSplitSwitch)
{
    for (int k = 0; k < quarbell::numFactoryPresets; ++k)
    {
        SCOPED_TRACE (presetDrawbars[k].name);

        for (auto* parameter : parameters ())
            parameter->setValue (0.75f);

        ASSERT_TRUE (quarbell::applyFactoryPreset (parameters (), k));

        const auto expected = expectedPreset (k);
        VelmoranAudioProcessor reference;

        for (int i = 0; i < parameters ().size (); ++i)
        {
            const char* id = quarbell::parameterTable[std::size_t (i)].id;
            auto* target = reference.getParameters ()[i];
            const bool keeps = std::string (id) == "splitkeyboard" || i >= quarbell::numOriginalParameters;
            setNormalised (*target, keeps ? 0.75f : expected.at (id));

            // Exactly what the parameter's own setter makes of the table value.
            EXPECT_EQ (parameters ()[i]->getValue (), target->getValue ()) << id;

            if (!keeps)
            {
                EXPECT_NEAR (parameters ()[i]->getValue (), expected.at (id), 1.0e-6f) << id;
            }
        }
    }
}

TEST_F (SettingsTest, PresetOneKeepsTheSplitKeyboardOnAndStopsSplitLearning)
{
    setNormalised ("splitkeyboard", 1.0f);
    setNormalised ("splitlearn", 1.0f);

    EXPECT_TRUE (quarbell::applyFactoryPreset (parameters (), 0));

    EXPECT_EQ (normalised ("splitkeyboard"), 1.0f);
    EXPECT_EQ (normalised ("splitlearn"), 0.0f);
    EXPECT_EQ (value ("lowdrawbar1"), 5.0f);
}

TEST_F (SettingsTest, PresetIndexOutsideTheMenuChangesNothing)
{
    const auto before = snapshot ();

    for (const int k : { -1, 13, 1000 })
        EXPECT_FALSE (quarbell::applyFactoryPreset (parameters (), k));

    EXPECT_EQ (snapshot (), before);
}
