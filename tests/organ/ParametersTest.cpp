/*
 * Checks the parameter table against an expected list kept with the tests. For every entry it
 * compares id, display name, index lookup, kind, range and default, and it checks that a
 * default-built OrganSettings starts at each default. It then checks lookups of ids that do not
 * match exactly, the drawbar helpers and the labels of the choice parameters.
 */
#include <ExpectedParameters.h>
#include <Parameters.h>

#include <cstring>
#include <gtest/gtest.h>

using quarbell::ParameterId;
using quarbell::ParameterKind;
using quarbell::test::expectedParameters;

TEST (Parameters, TableMatchesOrderIdsNamesKindsRangesAndDefaults)
{
    ASSERT_EQ (quarbell::numOriginalParameters, quarbell::test::originalParameterCount);
    ASSERT_EQ (std::size (expectedParameters), quarbell::parameterTable.size ());

    for (int i = 0; i < quarbell::numParameters; ++i)
    {
        const auto& expected = expectedParameters[i];
        const auto& info = quarbell::parameterTable[(std::size_t) i];
        SCOPED_TRACE (expected.id);

        EXPECT_STREQ (info.id, expected.id);
        EXPECT_STREQ (info.name, expected.name);
        EXPECT_EQ (quarbell::parameterIndex (expected.id), i);
        // The expected list codes each kind as one letter: 'f' is continuous, 'b' toggle and 'c'
        // choice, and any other letter counts as integer.
        const auto kind = expected.kind == 'f' ? ParameterKind::continuous
            : expected.kind == 'b'             ? ParameterKind::toggle
            : expected.kind == 'c'             ? ParameterKind::choice
                                               : ParameterKind::integer;
        EXPECT_EQ (info.kind, kind);
        EXPECT_FLOAT_EQ (info.minimum, expected.minimum);
        EXPECT_FLOAT_EQ (info.maximum, expected.maximum);
        EXPECT_FLOAT_EQ (info.defaultValue, expected.defaultValue);
        EXPECT_FLOAT_EQ (quarbell::OrganSettings {}.values[(std::size_t) i], expected.defaultValue);
    }

    // Neither a bare prefix nor a zero-padded number finds an entry, so the lookup matches whole
    // ids only.
    EXPECT_EQ (quarbell::parameterIndex ("drawbar"), -1);
    EXPECT_EQ (quarbell::parameterIndex ("drawbar00"), -1);
    EXPECT_EQ (quarbell::upperDrawbar (8), ParameterId::drawbar8);
    EXPECT_EQ (quarbell::lowerDrawbar (0), ParameterId::lowdrawbar0);

    // The choices' labels, in index order.
    const auto cabinet = quarbell::choiceLabels (ParameterId::rotaryModel);
    ASSERT_EQ (cabinet.count, 2);
    EXPECT_STREQ (cabinet.labels[0], "Classic");
    EXPECT_STREQ (cabinet.labels[1], "Studio");
    EXPECT_EQ (quarbell::choiceLabels (ParameterId::sustainPedal).count, 3);
    // A parameter that is not a choice reports no labels.
    EXPECT_EQ (quarbell::choiceLabels (ParameterId::drawbar0).count, 0);
}
