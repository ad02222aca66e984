// The controller map's entries (channel, range, invert, modes), map files and
// the shipped profiles.
#include "OrganHarness.h"

#include <midi/ControllerMap.h>
#include <midi/ControllerMapFile.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using quarbell::ControllerEntry;
using quarbell::ControllerMap;
using quarbell::ControllerMode;
using quarbell::ParameterId;

namespace
{
ControllerEntry entryWith (ControllerMode mode, bool inverted = false)
{
    ControllerEntry entry;
    entry.controller = 40;
    entry.mode = mode;
    entry.inverted = inverted;
    return entry;
}

ControllerEntry rangedEntry (float from, float to, bool inverted = false)
{
    auto entry = entryWith (ControllerMode::absolute, inverted);
    entry.hasRange = true;
    entry.from = from;
    entry.to = to;
    return entry;
}

float valueOf (ParameterId id, const ControllerEntry& entry, int value, float current = 0.0f)
{
    const auto moved = quarbell::controllerMessageValue (id, entry, value, current);
    return moved ? *moved : -1000.0f;
}
} // namespace

TEST (ControllerEntries, RangeAndInvert)
{
    struct Case
    {
        ParameterId id;
        ControllerEntry entry;
        int value;
        float expected;
    };

    const Case cases[] {
        // Without a range the parameter's own law holds; invert runs it backwards.
        { ParameterId::drawbar0, entryWith (ControllerMode::absolute), 127, 0.0f },
        { ParameterId::drawbar0, entryWith (ControllerMode::absolute, true), 127, 8.0f },
        { ParameterId::drawbar0, entryWith (ControllerMode::absolute, true), 0, 0.0f },
        // A range: controller 0 and 127 reach its ends, linearly between.
        { ParameterId::drawbar0, rangedEntry (6.0f, 2.0f), 0, 6.0f },
        { ParameterId::drawbar0, rangedEntry (6.0f, 2.0f), 127, 2.0f },
        { ParameterId::reverbMix, rangedEntry (0.2f, 0.6f), 127, 0.6f },
        { ParameterId::reverbMix, rangedEntry (0.2f, 0.6f, true), 127, 0.2f },
        { ParameterId::roomSize, rangedEntry (20.0f, 40.0f), 0, 20.0f },
        // Volume across a range is linear in decibels, up to the +18 dB top.
        { ParameterId::volume, rangedEntry (-12.0f, 18.0f), 127, 18.0f },
        { ParameterId::volume, rangedEntry (-12.0f, 18.0f), 0, -12.0f },
        // Whole-numbered parameters land on whole numbers.
        { ParameterId::vcMode, rangedEntry (1.0f, 3.0f), 64, 2.0f },
        { ParameterId::transpose, rangedEntry (-2.0f, 2.0f), 127, 2.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (valueOf (c.id, c.entry, c.value), c.expected, 1.0e-5f)
            << quarbell::parameterInfo (c.id).id << " at " << c.value;

    // The middle of a range is its middle.
    EXPECT_NEAR (valueOf (ParameterId::roomSize, rangedEntry (20.0f, 40.0f), 127) - 20.0f,
        2.0f * (valueOf (ParameterId::roomSize, rangedEntry (20.0f, 40.0f), 127 / 2) - 20.0f) + 20.0f / 127.0f,
        1.0e-4f);
}

TEST (ControllerEntries, RelativeEncodingsStepAndClamp)
{
    struct Case
    {
        ControllerMode mode;
        int up, down; // one tick each way
        int upThree, downThree;
        int still; // no change
    };

    const Case cases[] {
        { ControllerMode::relativeTwos, 1, 127, 3, 125, 0 },
        { ControllerMode::relativeOffset, 65, 63, 67, 61, 64 },
        { ControllerMode::relativeSign, 1, 65, 3, 67, 0 },
    };

    for (const auto& c : cases)
    {
        const auto name = quarbell::controllerModeNames[static_cast<size_t> (c.mode)];
        const auto entry = entryWith (c.mode);
        const float tick = 180.0f / 127.0f; // mic angle, 0 to 180

        // Up turns toward the value controller 127 reaches.
        EXPECT_NEAR (valueOf (ParameterId::micAngle, entry, c.up, 90.0f), 90.0f + tick, 1.0e-4f) << name;
        EXPECT_NEAR (valueOf (ParameterId::micAngle, entry, c.down, 90.0f), 90.0f - tick, 1.0e-4f) << name;
        EXPECT_NEAR (valueOf (ParameterId::micAngle, entry, c.upThree, 90.0f), 90.0f + 3 * tick, 1.0e-4f) << name;
        EXPECT_NEAR (valueOf (ParameterId::micAngle, entry, c.downThree, 90.0f), 90.0f - 3 * tick, 1.0e-4f) << name;

        // Clamped at the ends.
        EXPECT_EQ (valueOf (ParameterId::micAngle, entry, c.upThree, 179.0f), 180.0f) << name;
        EXPECT_EQ (valueOf (ParameterId::micAngle, entry, c.downThree, 1.0f), 0.0f) << name;

        // Whole-numbered parameters step by one; drawbars step toward pulled out.
        EXPECT_EQ (valueOf (ParameterId::vcMode, entry, c.up, 2.0f), 3.0f) << name;
        EXPECT_EQ (valueOf (ParameterId::vcMode, entry, c.downThree, 2.0f), 0.0f) << name;
        EXPECT_NEAR (valueOf (ParameterId::drawbar3, entry, c.up, 4.0f), 4.0f - 8.0f / 127.0f, 1.0e-5f) << name;

        // Inverted, up turns the other way; within a range, the range bounds it.
        EXPECT_NEAR (valueOf (ParameterId::micAngle, entryWith (c.mode, true), c.up, 90.0f), 90.0f - tick, 1.0e-4f)
            << name;
        auto ranged = rangedEntry (30.0f, 60.0f);
        ranged.mode = c.mode;
        EXPECT_EQ (valueOf (ParameterId::micAngle, ranged, c.upThree, 59.5f), 60.0f) << name;
        EXPECT_EQ (valueOf (ParameterId::micAngle, ranged, c.downThree, 90.0f), 60.0f) << name;
        EXPECT_EQ (valueOf (ParameterId::micAngle, ranged, c.still, 45.0f), 45.0f) << name;
    }
}

TEST (ControllerEntries, ToggleAndMomentaryButtons)
{
    const auto toggle = entryWith (ControllerMode::toggle);
    const auto momentary = entryWith (ControllerMode::momentary);

    // A toggle flips on each press and ignores the release.
    EXPECT_EQ (valueOf (ParameterId::FastLeslie, toggle, 127, 0.0f), 1.0f);
    EXPECT_EQ (valueOf (ParameterId::FastLeslie, toggle, 127, 1.0f), 0.0f);
    EXPECT_EQ (valueOf (ParameterId::FastLeslie, toggle, 64, 1.0f), 0.0f);
    EXPECT_FALSE (quarbell::controllerMessageValue (ParameterId::FastLeslie, toggle, 0, 1.0f).has_value ());
    // A momentary button holds the switch while pressed.
    EXPECT_EQ (valueOf (ParameterId::rotaryStop, momentary, 127, 0.0f), 1.0f);
    EXPECT_EQ (valueOf (ParameterId::rotaryStop, momentary, 63, 1.0f), 0.0f);
    // Inverted, it holds the switch off.
    EXPECT_EQ (valueOf (ParameterId::percussion, entryWith (ControllerMode::momentary, true), 127, 1.0f), 0.0f);
    // On other parameters they jump between the two ends.
    EXPECT_EQ (valueOf (ParameterId::drawbar0, toggle, 127, 8.0f), 0.0f);
    EXPECT_EQ (valueOf (ParameterId::drawbar0, toggle, 127, 0.0f), 8.0f);
    EXPECT_EQ (valueOf (ParameterId::volume, momentary, 0, -3.0f), -60.0f);

    // Through the organ: a button on 80 toggles the rotor, one on 81 holds the brake.
    OrganHarness organ (48000.0, OrganHarness::Tap::output);
    auto& map = organ.core.controllers ();
    map.assign (ParameterId::FastLeslie, toggle);
    auto brake = momentary;
    brake.controller = 81;
    map.assign (ParameterId::rotaryStop, brake);
    std::vector<float> fast, stop;

    for (const auto& [controller, value] :
        std::vector<std::pair<int, int>> { { 40, 127 }, { 40, 0 }, { 81, 127 }, { 40, 127 }, { 81, 0 }, { 40, 0 } })
    {
        organ.controller (controller, value);
        organ.render (16);
        fast.push_back (organ.get ("FastLeslie"));
        stop.push_back (organ.get ("rotaryStop"));
    }

    EXPECT_EQ (fast, (std::vector<float> { 1, 1, 1, 0, 0, 0 }));
    EXPECT_EQ (stop, (std::vector<float> { 0, 0, 1, 1, 0, 0 }));
}

TEST (ControllerChannels, TheSameControllerMovesAParameterPerChannel)
{
    OrganHarness organ (48000.0, OrganHarness::Tap::output);
    auto& map = organ.core.controllers ();
    map.clear ();

    for (int k = 0; k < 9; ++k)
    {
        ControllerEntry upper, lower;
        upper.controller = lower.controller = 70 + k;
        upper.channel = 1;
        lower.channel = 2;
        ASSERT_TRUE (map.assign (quarbell::upperDrawbar (k), upper));
        ASSERT_TRUE (map.assign (quarbell::lowerDrawbar (k), lower));
    }

    organ.controller (70, 127, 1);
    organ.controller (78, 0, 2);
    organ.controller (71, 0, 5); // no entry hears channel 5
    organ.render (16);
    EXPECT_EQ (organ.get ("drawbar0"), 0.0f);
    EXPECT_EQ (organ.get ("lowdrawbar0"), 0.0f); // unchanged from its default
    EXPECT_EQ (organ.get ("lowdrawbar8"), 8.0f);
    EXPECT_EQ (organ.get ("drawbar1"), 0.0f);
    EXPECT_EQ (map.parameterFor (2, 70), quarbell::indexOf (ParameterId::lowdrawbar0));
    EXPECT_EQ (map.parameterFor (3, 70), -1);

    // A controller given on any channel takes it from every channel.
    map.assign (70, ParameterId::reverbMix);
    EXPECT_FALSE (map.entryOf (ParameterId::drawbar0).isAssigned ());
    EXPECT_FALSE (map.entryOf (ParameterId::lowdrawbar0).isAssigned ());
    EXPECT_EQ (map.parameterFor (9, 70), quarbell::indexOf (ParameterId::reverbMix));

    // Entries that the map cannot hold are refused and change nothing.
    ControllerEntry bad;
    bad.controller = 64;
    EXPECT_FALSE (map.assign (ParameterId::drawbar2, bad));
    bad.controller = 50;
    bad.channel = 17;
    EXPECT_FALSE (map.assign (ParameterId::drawbar2, bad));
    bad = rangedEntry (0.0f, 9.0f);
    EXPECT_FALSE (map.assign (ParameterId::drawbar2, bad));
    EXPECT_EQ (map.controllerOf (ParameterId::drawbar2), 72);
}

TEST (ControllerMapText, SavedFormKeepsEveryOptionAndReadsTheOldForm)
{
    ControllerMap map;
    map.setChannel (ParameterId::drawbar0, 2);
    map.setInverted (ParameterId::drawbar1, true);
    map.setRange (ParameterId::drawbar1, 6.0f, 1.5f);
    map.setMode (ParameterId::expression, ControllerMode::relativeSign);
    map.assign (80, ParameterId::FastLeslie);
    map.setMode (ParameterId::FastLeslie, ControllerMode::toggle);
    map.assign (81, ParameterId::masterTune);
    map.setRange (ParameterId::masterTune, 436.25f, 443.5f);

    const auto text = map.toText ();
    EXPECT_NE (text.find ("12=drawbar0,channel=2"), std::string::npos) << text;
    EXPECT_NE (text.find ("13=~drawbar1,range=6..1.5"), std::string::npos) << text;
    EXPECT_NE (text.find ("80=FastLeslie,mode=toggle"), std::string::npos) << text;

    ControllerMap read;
    read.setFromText (text.c_str ());
    EXPECT_TRUE (read == map) << read.toText ();
    EXPECT_EQ (read.toText (), text);

    // Plain entries keep the form older versions wrote and read.
    ControllerMap plain;
    plain.assign (70, ParameterId::reverbMix, true);
    EXPECT_NE (plain.toText ().find ("70=~reverbMix"), std::string::npos);
    EXPECT_EQ (plain.toText ().find (','), std::string::npos);

    // Hostile options drop their entry only.
    struct Case
    {
        const char* text;
        const char* kept;
    };

    const Case cases[] {
        { "12=drawbar0,channel=17 13=drawbar1", "13=drawbar1" },
        { "12=drawbar0,channel=0 13=drawbar1,channel=any", "13=drawbar1" },
        { "12=drawbar0,mode=sideways 13=drawbar1,mode=", "" },
        { "12=drawbar0,range=0..9 13=drawbar1,range=nan..1 14=drawbar2,range=1..", "" },
        { "12=drawbar0,range=1e30..2 15=drawbar3,range=..", "" },
        { "12=drawbar0,invert 13=drawbar1,,", "" },
        { "12=drawbar0,channel=2 12=drawbar1,channel=2 12=drawbar2,channel=3",
            "12=drawbar0,channel=2 12=drawbar2,channel=3" },
        { "12=drawbar0 12=drawbar1,channel=3", "12=drawbar0" },
    };

    for (const auto& c : cases)
    {
        ControllerMap hostile;
        hostile.setFromText (c.text);
        EXPECT_EQ (hostile.toText (), c.kept) << c.text;
    }
}

namespace
{
void makeRich (ControllerMap& map)
{
    map.setStandard ();
    map.setChannel (ParameterId::lowdrawbar0, 2);
    map.assign (ParameterId::drawbar0,
        []
        {
            ControllerEntry e;
            e.controller = 21;
            e.channel = 1;
            return e;
        }());
    map.setInverted (ParameterId::drawbar4, true);
    map.setRange (ParameterId::volume, -20.0f, 12.0f);
    map.assign (90, ParameterId::micAngle);
    map.setMode (ParameterId::micAngle, ControllerMode::relativeOffset);
    map.assign (91, ParameterId::percussion);
    map.setMode (ParameterId::percussion, ControllerMode::momentary);
}
} // namespace

TEST (ControllerMapFile, RoundTripGivesTheSameMap)
{
    ControllerMap map;
    makeRich (map);
    const auto text = quarbell::controllerMapFileText (map, "My keyboard");
    EXPECT_EQ (text.rfind ("# My keyboard\n", 0), 0u);
    EXPECT_NE (text.find ("21 drawbar0 channel=1\n"), std::string::npos) << text;
    EXPECT_NE (text.find ("16 drawbar4 invert\n"), std::string::npos) << text;
    EXPECT_NE (text.find ("7 volume range=-20..12\n"), std::string::npos) << text;

    ControllerMap read;
    const auto result = quarbell::readControllerMapFile (text, read);
    ASSERT_TRUE (result.ok) << result.message;
    EXPECT_TRUE (read == map);
    EXPECT_EQ (quarbell::controllerMapFileText (read, "My keyboard"), text);

    // Hand-written files: comments, blank lines, tabs, CRLF, options in any order.
    const char* handWritten = "\xef\xbb\xbf# drawbars\r\n\r\n"
                              "  12\tdrawbar0   # 16'\r\n"
                              "13 drawbar1 mode=relative-twos channel=any invert\r\n"
                              "7 volume range=-20..12\n";
    ControllerMap hand;
    ASSERT_TRUE (quarbell::readControllerMapFile (handWritten, hand).ok);
    EXPECT_EQ (hand.toText (), "7=volume,range=-20..12 12=drawbar0 13=~drawbar1,mode=relative-twos");
}

TEST (ControllerMapFile, BadFilesAreRefusedNamingTheLineAndTheMapStays)
{
    struct Case
    {
        std::string text;
        int line;
        const char* says;
    };

    const std::string tenMegabytes (10 * 1024 * 1024, '#');
    std::string junk = "12 drawbar0\n";

    for (int i = 0; i < 256; ++i)
        junk += static_cast<char> ((i * 37) & 0xff);

    const Case cases[] {
        { "12 drawbar0\n13 nosuch\n", 2, "unknown parameter \"nosuch\"" },
        { "200 drawbar0\n", 1, "outside 0-127" },
        { "12 drawbar0\n\n64 drawbar1\n", 3, "reserved" },
        { "12 drawbar0\n13 drawbar0\n", 2, "drawbar0 is mapped already, on line 1" },
        { "12 drawbar0\n12 drawbar1\n", 2, "moves drawbar0 already, on line 1" },
        { "12 drawbar0 channel=2\n12 drawbar1\n", 2, "already" },
        { "12 drawbar0 channel=17\n", 1, "bad option \"channel=17\"" },
        // A range past the parameter's own names the end and both ranges.
        { "12 drawbar0 range=0..9\n", 1, "bad option \"range=0..9\": its end 9 is above drawbar0's range, 0 to 8" },
        { "12 drawbar0 range=-1..8\n", 1, "its start -1 is below drawbar0's range, 0 to 8" },
        { "7 volume range=-20..24\n", 1, "its end 24 is above volume's range, -60 to 18" },
        { "90 reverbAttenuation range=0.1..0.95\n", 1,
            "its start 0.1 is below reverbAttenuation's range, 0.2 to 0.95" },
        { "12 drawbar0 range=0..x\n", 1, "bad option \"range=0..x\" (range=FROM..TO" },
        { "12 drawbar0 mode=fast\n", 1, "bad option" },
        { "12\n", 1, "expected a controller and a parameter" },
        { "twelve drawbar0\n", 1, "not a controller number" },
        { "12 drawbar0\n" + std::string (2000, ' ') + "\n", 2, "too long" },
        { junk, 2, "not text" },
        { std::string ("12 drawbar0\n13 drawbar1\0\n", 26), 2, "not text" },
        { tenMegabytes, 0, "too large" },
        { "<?xml version=\"1.0\"?>\n<QUARBELL drawbar0=\"1\"/>\n", 1, "not a controller number" },
    };

    for (const auto& c : cases)
    {
        ControllerMap map, rich;
        makeRich (map);
        makeRich (rich);
        const auto result = quarbell::readControllerMapFile (c.text, map);
        EXPECT_FALSE (result.ok) << c.text.substr (0, 60);
        EXPECT_EQ (result.line, c.line) << result.message;
        EXPECT_NE (result.message.find (c.says), std::string::npos) << result.message;

        if (c.line > 0)
            EXPECT_EQ (result.message.rfind ("line " + std::to_string (c.line) + ": ", 0), 0u) << result.message;

        EXPECT_TRUE (map == rich) << "the map stays as it was";
    }

    // A file that does not exist, or is too large, is refused before reading.
    ControllerMap map;
    EXPECT_FALSE (quarbell::loadControllerMapFile ("/nonexistent/x.quarbellmap", map).ok);
    EXPECT_TRUE (map.isStandard ());
}

// What each device's manual says its controls send, and where the organ takes it.
TEST (ControllerProfiles, EachParsesAndMapsWhatItsManualSays)
{
    struct Check
    {
        int channel, controller, value;
        const char* id;
        float expected;
    };

    struct Profile
    {
        const char* file;
        std::vector<Check> checks;
    };

    const Profile profiles[] {
        { "korg-cx-3",
            { { 1, 16, 127, "drawbar0", 0.0f }, { 1, 78, 0, "lowdrawbar8", 8.0f }, { 1, 82, 127, "FastLeslie", 1.0f },
                { 1, 83, 127, "rotaryStop", 1.0f }, { 1, 95, 127, "percFreq", 1.0f } } },
        { "voce-midi-drawbar",
            { { 1, 12, 127, "drawbar0", 0.0f }, { 4, 20, 0, "drawbar8", 8.0f }, { 1, 68, 127, "FastLeslie", 1.0f },
                { 1, 89, 127, "keyClickLevel", 5.0f } } },
        { "hammond-sk1-sk2",
            { { 1, 11, 0, "expression", 0.0f }, { 1, 92, 127, "FastLeslie", 1.0f },
                { 1, 92, 0, "FastLeslie", 0.0f } } },
        { "roland-vk-77",
            { { 1, 70, 127, "drawbar0", 0.0f }, { 1, 70, 0, "drawbar0", 8.0f }, { 2, 78, 127, "lowdrawbar8", 0.0f },
                { 1, 72, 0x41, "drawbar2", 8.0f * (1.0f - 65.0f / 127.0f) }, { 5, 81, 127, "rotaryStop", 1.0f } } },
    };

    ASSERT_EQ (quarbell::numControllerProfiles (), static_cast<int> (std::size (profiles)));

    for (const auto& p : profiles)
    {
        const auto* profile = quarbell::findControllerProfile (p.file);
        ASSERT_NE (profile, nullptr) << p.file;
        EXPECT_EQ (quarbell::findControllerProfile (profile->name), profile);
        EXPECT_STRNE (profile->name, "");

        OrganHarness organ (48000.0, OrganHarness::Tap::output);
        const auto result = quarbell::readControllerMapFile (profile->text, organ.core.controllers ());
        ASSERT_TRUE (result.ok) << p.file << ": " << result.message;

        for (const auto& c : p.checks)
        {
            organ.controller (c.controller, c.value, c.channel);
            organ.render (8);
            EXPECT_NEAR (organ.get (c.id), c.expected, 1.0e-4f)
                << p.file << ": controller " << c.controller << " = " << c.value << " on channel " << c.channel;
        }
    }

    // The CX-3's entries hear its global channel only: the same controller
    // from a keyboard on channel 2 moves nothing.
    OrganHarness organ (48000.0, OrganHarness::Tap::output);
    const auto* cx3 = quarbell::findControllerProfile ("korg-cx-3.quarbellmap");
    ASSERT_TRUE (quarbell::readControllerMapFile (cx3->text, organ.core.controllers ()).ok);
    organ.controller (16, 0, 2);
    organ.render (8);
    EXPECT_EQ (organ.get ("drawbar0"), 0.0f);
}

// The example maps read as they are shipped.
TEST (ControllerMapFile, ExamplesRead)
{
    const char* examples[] { "two-keyboards", "faders-as-drawbars", "encoders-and-buttons" };

    for (const char* name : examples)
    {
        const auto path = std::string (QUARBELL_EXAMPLES_DIR) + "/maps/" + name + ".quarbellmap";
        ControllerMap map;
        const auto result = quarbell::loadControllerMapFile (path, map);
        EXPECT_TRUE (result.ok) << result.message;
        EXPECT_FALSE (map.isEmpty ()) << path;
    }
}
