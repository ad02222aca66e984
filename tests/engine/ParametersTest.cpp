#include <Parameters.h>
#include <tests/common/ExpectedParameters.h>

#include <cstring>
#include <gtest/gtest.h>

using quarbell::ParameterId;
using quarbell::ParameterKind;
using quarbell::test::expectedParameters;

TEST (Parameters, TableMatchesOrderIdsNamesKindsRangesAndDefaults)
{
    ASSERT_EQ (quarbell::numParameters, 37);
    ASSERT_EQ (std::size (expectedParameters), quarbell::parameterTable.size ());

    for (int i = 0; i < quarbell::numParameters; ++i)
    {
        const auto& expected = expectedParameters[i];
        const auto& info = quarbell::parameterTable[(std::size_t) i];
        SCOPED_TRACE (expected.id);

        EXPECT_STREQ (info.id, expected.id);
        EXPECT_STREQ (info.name, expected.name);
        EXPECT_EQ (quarbell::parameterIndex (expected.id), i);
        EXPECT_EQ (info.kind,
            expected.kind == 'f' ? ParameterKind::continuous
                                 : (expected.kind == 'b' ? ParameterKind::toggle : ParameterKind::integer));
        EXPECT_FLOAT_EQ (info.minimum, expected.minimum);
        EXPECT_FLOAT_EQ (info.maximum, expected.maximum);
        EXPECT_FLOAT_EQ (info.defaultValue, expected.defaultValue);
        EXPECT_FLOAT_EQ (quarbell::OrganSettings {}.values[(std::size_t) i], expected.defaultValue);
    }

    EXPECT_EQ (quarbell::parameterIndex ("drawbar"), -1);
    EXPECT_EQ (quarbell::parameterIndex ("drawbar00"), -1);
    EXPECT_EQ (quarbell::upperDrawbar (8), ParameterId::drawbar8);
    EXPECT_EQ (quarbell::lowerDrawbar (0), ParameterId::lowdrawbar0);
}
