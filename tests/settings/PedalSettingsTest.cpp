#include "SettingsTestSupport.h"

#include <Parameters.h>

#include <string>

// The pedal drawbars are saved after the original parameters and come back
// from the blob.
TEST_F (SettingsTest, PedalDrawbarsSurviveARoundTrip)
{
    setNormalised ("pedaldrawbar0", 3.0f / 8.0f);
    setNormalised ("pedaldrawbar1", 0.0f);
    const auto blob = save ();

    const std::string text (blob.data () + 8, blob.size () - 9);
    EXPECT_NE (text.find (" pedaldrawbar0=\"0.375\" pedaldrawbar1=\"0.0\""), std::string::npos) << text;

    setNormalised ("pedaldrawbar0", 1.0f);
    setNormalised ("pedaldrawbar1", 1.0f);
    EXPECT_TRUE (restore (blob));
    EXPECT_EQ (value ("pedaldrawbar0"), 3.0f);
    EXPECT_EQ (value ("pedaldrawbar1"), 0.0f);
}

// A blob of the original 37 attributes sets those and leaves the pedal
// drawbars where they stand.
TEST_F (SettingsTest, BlobWithoutPedalAttributesLeavesThePedalDrawbars)
{
    std::string element = "<QUARBELLSETTINGS";

    for (int i = 0; i < quarbell::numOriginalParameters; ++i)
        element += " " + std::string (quarbell::parameterInfo ((quarbell::ParameterId) i).id) + "=\"0.25\"";

    element += "/>";

    setNormalised ("pedaldrawbar0", 0.5f);
    setNormalised ("pedaldrawbar1", 0.125f);
    auto expected = snapshot ();

    for (int i = 0; i < quarbell::numOriginalParameters; ++i)
    {
        auto& parameter = *parameters ()[i];
        const float before = parameter.getValue ();
        parameter.setValue (0.25f);
        expected[(size_t) i] = parameter.getValue ();
        parameter.setValue (before);
    }

    EXPECT_TRUE (restore (blobOfElement (element)));
    EXPECT_EQ (snapshot (), expected);
    EXPECT_EQ (value ("pedaldrawbar0"), 4.0f);
    EXPECT_EQ (value ("pedaldrawbar1"), 1.0f);
}
