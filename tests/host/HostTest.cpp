// Loads the built VST3 and LV2 plug-ins through JUCE's own hosting, the way a
// host would, and checks identity, parameters, audio, state and the editor
// against the engine rendered directly (by quarbell_reference_render).
//
//   quarbell_host_test --vst3 Quarbell.vst3 --lv2 Quarbell.lv2 --reference PROGRAM
//                      --vst3-presets FOLDER [gtest flags]
//
// Needs an X display for the editor tests.

#include "HostWindow.h"

#include <Parameters.h>
#include <presets/FactoryPresets.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr const char* lv2Uri = "https://quarbell.org/plugins/quarbell";
constexpr int blockSize = 512;
constexpr double tolerance = 1.0e-6;
constexpr int numOrganParameters = (int) quarbell::parameterTable.size ();

struct Setup
{
    juce::File vst3Bundle, lv2Folder, referenceRenderer, scratch;
    juce::File vst3Presets; // the .vstpreset files of the build
    std::unique_ptr<juce::AudioPluginFormatManager> formats;
};

Setup setup;

//==============================================================================
// What to play: MIDI events and parameter changes, each at the start of a block
// (the engine applies events at the start of the block holding them anyway).
struct Score
{
    struct Midi
    {
        int block;
        juce::MidiMessage message;
    };

    struct Change
    {
        int block;
        int index; // into quarbell::parameterTable
        float normalised;
    };

    int blocks = 0;
    std::vector<Midi> midi;
    std::vector<Change> changes;
};

juce::MidiMessage on (int channel, int note)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100);
}
juce::MidiMessage off (int channel, int note)
{
    return juce::MidiMessage::noteOff (channel, note, (juce::uint8) 64);
}

int indexOf (const char* id)
{
    const int index = quarbell::parameterIndex (id);
    jassert (index >= 0);
    return index;
}

// Both manuals, overlapping notes, releases and a re-strike.
Score notesOnBothManuals ()
{
    Score s;
    s.blocks = 40;
    s.midi = { { 0, on (1, 60) }, { 0, on (2, 48) }, { 3, on (1, 64) }, { 5, on (1, 67) }, { 12, off (1, 60) },
        { 16, off (2, 48) }, { 16, on (2, 55) }, { 20, on (1, 60) }, { 26, off (1, 64) }, { 26, off (1, 67) },
        { 30, off (1, 60) }, { 30, off (2, 55) } };
    return s;
}

// The same notes with host edits along the way. The values are exact in both
// the normalised and the plain range, so every format delivers the same float.
Score notesWithEdits ()
{
    auto s = notesOnBothManuals ();
    s.changes = { { 4, indexOf ("drawbar3"), 0.25f }, { 4, indexOf ("drawbar0"), 0.625f },
        { 8, indexOf ("lowdrawbar0"), 1.0f }, { 8, indexOf ("lowdrawbar4"), 0.5f },
        { 10, indexOf ("reverbMix"), 0.75f }, { 14, indexOf ("leslieGain"), 1.0f }, { 18, indexOf ("vcUpOnOff"), 1.0f },
        { 22, indexOf ("leslieOnOff"), 0.0f }, { 24, indexOf ("percussion"), 1.0f },
        { 24, indexOf ("upperLowerBalance"), 0.25f } };
    return s;
}

// A settings mix far from the defaults, all set at the first block.
std::vector<Score::Change> savedSettings ()
{
    return { { 0, indexOf ("drawbar1"), 1.0f }, { 0, indexOf ("drawbar4"), 0.0f }, { 0, indexOf ("drawbar8"), 0.375f },
        { 0, indexOf ("lowdrawbar2"), 0.75f }, { 0, indexOf ("upperLowerBalance"), 0.75f },
        { 0, indexOf ("keyClickLevel"), 0.5f }, { 0, indexOf ("FastLeslie"), 1.0f },
        { 0, indexOf ("percussion"), 1.0f }, { 0, indexOf ("percFreq"), 1.0f }, { 0, indexOf ("vcDownOnOff"), 1.0f },
        { 0, indexOf ("roomSize"), 0.5f }, { 0, indexOf ("reverbMix"), 0.5f }, { 0, indexOf ("leakageLevel"), 0.0f } };
}

//==============================================================================
struct Stereo
{
    std::vector<float> left, right;
};

float peak (const Stereo& s)
{
    float p = 0.0f;

    for (const auto* ch : { &s.left, &s.right })
        for (float x : *ch)
            p = std::max (p, std::abs (x));

    return p;
}

// Largest sample difference; a length mismatch counts as infinite.
double maxDifference (const Stereo& a, const Stereo& b, std::string* where = nullptr)
{
    if (a.left.size () != b.left.size () || a.right.size () != b.right.size ())
        return HUGE_VAL;

    double worst = 0.0;

    for (int c = 0; c < 2; ++c)
    {
        const auto& x = c == 0 ? a.left : a.right;
        const auto& y = c == 0 ? b.left : b.right;

        for (size_t i = 0; i < x.size (); ++i)
        {
            const double d = std::abs ((double) x[i] - (double) y[i]);

            // NaN differences count as the worst.
            if (!(d <= worst))
            {
                worst = std::isnan (d) ? HUGE_VAL : d;

                if (where != nullptr)
                    *where = (c == 0 ? "left" : "right") + std::string (" sample ") + std::to_string (i) + " (block "
                        + std::to_string (i / blockSize) + "): " + std::to_string (x[i]) + " vs "
                        + std::to_string (y[i]);
            }
        }
    }

    return worst;
}

Stereo renderReference (const Score& score, int rate)
{
    const auto out = setup.scratch.getNonexistentChildFile ("reference", ".f32");

    juce::StringArray args { setup.referenceRenderer.getFullPathName (), "--rate", juce::String (rate), "--block",
        juce::String (blockSize), "--blocks", juce::String (score.blocks), "--out", out.getFullPathName () };

    for (const auto& m : score.midi)
    {
        juce::StringArray bytes;

        for (int i = 0; i < m.message.getRawDataSize (); ++i)
            bytes.add (juce::String::toHexString ((int) m.message.getRawData ()[i]));

        args.addArray ({ "--midi", juce::String (m.block) + ":" + bytes.joinIntoString (",") });
    }

    for (const auto& c : score.changes)
        args.addArray ({ "--param",
            juce::String (c.block) + ":" + juce::String (c.index) + ":" + juce::String (c.normalised, 9) });

    juce::ChildProcess child;
    Stereo result;

    if (!child.start (args))
    {
        ADD_FAILURE () << "cannot start " << args[0];
        return result;
    }

    const auto output = child.readAllProcessOutput ();

    if (child.getExitCode () != 0)
    {
        ADD_FAILURE () << "reference render failed: " << output;
        return result;
    }

    juce::MemoryBlock data;
    out.loadFileAsData (data);
    out.deleteFile ();

    const size_t n = (size_t) score.blocks * blockSize;

    if (data.getSize () != 2 * n * sizeof (float))
    {
        ADD_FAILURE () << "reference render wrote " << data.getSize () << " bytes";
        return result;
    }

    const auto* samples = static_cast<const float*> (data.getData ());
    result.left.assign (samples, samples + n);
    result.right.assign (samples + n, samples + 2 * n);
    return result;
}

//==============================================================================
enum class Format
{
    vst3,
    lv2
};

const char* formatName (Format f)
{
    return f == Format::vst3 ? "VST3" : "LV2";
}

// Where a format keeps installed plug-ins, besides the home folder: a bundle
// with our URI there would shadow the one from the build tree.
void checkNoInstalledLv2Copy ()
{
    for (const auto* dir : { "/usr/lib/lv2", "/usr/local/lib/lv2", "/usr/lib64/lv2", "/usr/local/lib64/lv2" })
        ASSERT_FALSE (juce::File (dir).getChildFile ("Quarbell.lv2").exists ())
            << dir << "/Quarbell.lv2 would shadow the bundle under test";
}

juce::PluginDescription describe (Format f)
{
    juce::OwnedArray<juce::PluginDescription> types;

    for (auto* format : setup.formats->getFormats ())
    {
        if (format->getName () != formatName (f))
            continue;

        if (f == Format::vst3)
            format->findAllTypesForFile (types, setup.vst3Bundle.getFullPathName ());
        else
            format->findAllTypesForFile (types, lv2Uri);
    }

    if (types.size () != 1)
    {
        ADD_FAILURE () << formatName (f) << ": expected one plug-in type, found " << types.size ();
        return {};
    }

    return *types[0];
}

// A hosted instance and, for each entry of the parameter table, its parameter
// on the host side.
struct Hosted
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::vector<juce::AudioProcessorParameter*> organ;
};

// Found by name (the names are unique): VST3 keeps the processor's order, but
// LV2 describes parameters as an unordered set and JUCE's LV2 host sorts them
// by URI.
std::vector<juce::AudioProcessorParameter*> findOrganParameters (juce::AudioPluginInstance& p)
{
    std::vector<juce::AudioProcessorParameter*> found;

    for (const auto& info : quarbell::parameterTable)
    {
        juce::AudioProcessorParameter* match = nullptr;

        for (auto* candidate : p.getParameters ())
            if (candidate->getName (1024) == info.name)
                match = candidate;

        found.push_back (match);
    }

    return found;
}

Hosted instantiate (Format f, int rate)
{
    const auto description = describe (f);
    juce::String error;
    Hosted hosted;
    hosted.instance = setup.formats->createPluginInstance (description, rate, blockSize, error);

    if (hosted.instance == nullptr)
    {
        ADD_FAILURE () << formatName (f) << ": cannot instantiate: " << error;
        return hosted;
    }

    hosted.instance->prepareToPlay (rate, blockSize);
    hosted.organ = findOrganParameters (*hosted.instance);
    return hosted;
}

juce::String parameterName (const juce::AudioProcessorParameter& p)
{
    return p.getName (1024);
}

Stereo renderHosted (Hosted& hosted, const Score& score)
{
    auto& p = *hosted.instance;
    const int channels = std::max ({ 2, p.getTotalNumInputChannels (), p.getTotalNumOutputChannels () });
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    Stereo result;

    for (int b = 0; b < score.blocks; ++b)
    {
        for (const auto& c : score.changes)
            if (c.block == b)
                hosted.organ[(size_t) c.index]->setValue (c.normalised);

        midi.clear ();

        for (const auto& m : score.midi)
            if (m.block == b)
                midi.addEvent (m.message, 0);

        buffer.clear ();
        p.processBlock (buffer, midi);

        result.left.insert (result.left.end (), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        result.right.insert (result.right.end (), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockSize);
    }

    return result;
}

float normalisedDefault (const quarbell::ParameterInfo& info)
{
    return (info.defaultValue - info.minimum) / (info.maximum - info.minimum);
}

//==============================================================================
struct Case
{
    Format format;
    int rate;
};

std::string caseName (const testing::TestParamInfo<Case>& info)
{
    return std::string (formatName (info.param.format)) + "_" + std::to_string (info.param.rate);
}

class HostedPlugin : public testing::TestWithParam<Case>
{
protected:
    void SetUp () override
    {
        if (GetParam ().format == Format::lv2)
            checkNoInstalledLv2Copy ();

        hosted = instantiate (GetParam ().format, GetParam ().rate);
        plugin = hosted.instance.get ();
        ASSERT_NE (plugin, nullptr);

        for (size_t i = 0; i < hosted.organ.size (); ++i)
            ASSERT_NE (hosted.organ[i], nullptr) << "no parameter named \"" << quarbell::parameterTable[i].name << "\"";
    }

    void TearDown () override
    {
        if (plugin != nullptr)
            plugin->releaseResources ();
    }

    Hosted hosted;
    juce::AudioPluginInstance* plugin = nullptr;
};

TEST_P (HostedPlugin, IdentifiesAsAStereoMidiInstrument)
{
    const auto description = plugin->getPluginDescription ();

    EXPECT_EQ (plugin->getName (), "Quarbell");
    EXPECT_EQ (description.name, "Quarbell");
    EXPECT_EQ (description.pluginFormatName, formatName (GetParam ().format));
    EXPECT_TRUE (description.isInstrument);
    EXPECT_TRUE (plugin->acceptsMidi ());
    EXPECT_FALSE (plugin->producesMidi ());
    EXPECT_FALSE (plugin->isMidiEffect ());

    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getChannelCountOfBus (false, 0), 2);
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout (), juce::AudioChannelSet::stereo ());

    // The plug-in formats keep the declared stereo input, though the organ never
    // reads it (only the Standalone application opens none).
    ASSERT_EQ (plugin->getBusCount (true), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getCurrentLayout (), juce::AudioChannelSet::stereo ());
    EXPECT_EQ (plugin->getTotalNumInputChannels (), 2);
}

// The names in the VST3 program lists, as a validator reads them. JUCE's VST3
// host only lists programs a program-change parameter selects, and with one
// program there is none, so ask the plug-in's unit info directly.
juce::StringArray vst3ProgramNames (juce::AudioPluginInstance& plugin)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            using namespace Steinberg;
            Vst::IUnitInfo* units = nullptr;
            auto* component = client.getIComponentPtr ();

            if (component == nullptr
                || component->queryInterface (Vst::IUnitInfo_iid, reinterpret_cast<void**> (&units)) != kResultOk
                || units == nullptr)
            {
                names.add ("(no unit info)");
                return;
            }

            for (int32 list = 0; list < units->getProgramListCount (); ++list)
            {
                Vst::ProgramListInfo info {};

                if (units->getProgramListInfo (list, info) != kResultOk)
                    continue;

                for (int32 k = 0; k < info.programCount; ++k)
                {
                    Vst::String128 name {};
                    units->getProgramName (info.id, k, name);
                    names.add (juce::String (
                        juce::CharPointer_UTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (name))));
                }
            }

            units->release ();
        }

        juce::StringArray names;
    } visitor;

    plugin.getExtensions (visitor);
    return visitor.names;
}

// Validators reject a program without a name, and hosts show it in their lists.
TEST_P (HostedPlugin, NamesItsOneProgram)
{
    juce::StringArray names;

    if (GetParam ().format == Format::vst3)
    {
        names = vst3ProgramNames (*plugin);

        // One program, so the list reads as one quoted name.
        EXPECT_EQ ("\"" + names.joinIntoString ("\", \"").toStdString () + "\"", "\"Quarbell\"");
        return;
    }

    // An LV2 host lists the bundle's presets as programs: the factory presets
    // alone, without one for the plug-in's own program.
    for (int i = 0; i < plugin->getNumPrograms (); ++i)
        names.add (plugin->getProgramName (i));

    EXPECT_FALSE (names.contains ("Quarbell")) << names.joinIntoString (", ");
    EXPECT_FALSE (names.contains ("")) << names.joinIntoString (", ");
    EXPECT_EQ (names.size (), quarbell::numFactoryPresets) << names.joinIntoString (", ");
}

TEST_P (HostedPlugin, PublishesTheOrganParametersWithTheirDefaults)
{
    const auto& parameters = plugin->getParameters ();

    for (int i = 0; i < numOrganParameters; ++i)
    {
        const auto& info = quarbell::parameterTable[(size_t) i];
        auto* p = hosted.organ[(size_t) i];
        SCOPED_TRACE (info.id);

        if (GetParam ().format == Format::vst3)
        {
            EXPECT_EQ (parameters.indexOf (p), i) << "host index";
        }
        else
        {
            const auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
            ASSERT_NE (withId, nullptr);
            EXPECT_TRUE (withId->getParameterID ().endsWith (juce::String (":") + info.id))
                << withId->getParameterID ();
        }

        EXPECT_NEAR (p->getValue (), normalisedDefault (info), tolerance);
        EXPECT_TRUE (p->isAutomatable ());

        if (info.kind == quarbell::ParameterKind::toggle)
            EXPECT_TRUE (p->isBoolean () || p->getNumSteps () == 2) << "steps " << p->getNumSteps ();
    }

    // What the format adds besides the organ's parameters, for the record.
    juce::StringArray extras;
    int midiControllers = 0;

    for (auto* p : parameters)
    {
        if (std::find (hosted.organ.begin (), hosted.organ.end (), p) != hosted.organ.end ())
            continue;

        const auto name = parameterName (*p);

        if (name.startsWith ("MIDI CC "))
            ++midiControllers;
        else
            extras.add (
                name + (p->isAutomatable () ? " (automatable)" : "") + " at " + juce::String (p->getParameterIndex ()));
    }

    if (midiControllers > 0)
        extras.add (juce::String (midiControllers) + " \"MIDI CC channel|controller\" parameters");

    RecordProperty ("extraParameters", extras.joinIntoString ("; ").toStdString ());
    std::cout << formatName (GetParam ().format) << " adds: " << extras.joinIntoString ("; ") << std::endl;
}

TEST_P (HostedPlugin, NotesRenderLikeTheEngine)
{
    const auto score = notesOnBothManuals ();
    const auto rendered = renderHosted (hosted, score);
    const auto reference = renderReference (score, GetParam ().rate);

    EXPECT_GT (peak (reference), 0.01f) << "the notes should sound";

    std::string where;
    EXPECT_LT (maxDifference (rendered, reference, &where), tolerance) << where;
}

TEST_P (HostedPlugin, HostParameterChangesReachTheEngine)
{
    const auto edited = notesWithEdits ();
    const auto rendered = renderHosted (hosted, edited);
    const auto reference = renderReference (edited, GetParam ().rate);

    std::string where;
    EXPECT_LT (maxDifference (rendered, reference, &where), tolerance) << where;

    // The edits must be audible, or the comparison proves nothing about them.
    const auto plain = renderReference (notesOnBothManuals (), GetParam ().rate);
    EXPECT_GT (maxDifference (reference, plain), 0.01);

    for (const auto& c : edited.changes)
        EXPECT_NEAR (hosted.organ[(size_t) c.index]->getValue (), c.normalised, tolerance)
            << quarbell::parameterTable[(size_t) c.index].id;
}

// Restoring sets parameters only; rotors, delay lines and reverb keep running.
// So both instances start fresh: the first gets the settings from the host at
// its first block, then saves; the second is restored from that and plays.
struct RestoredPair
{
    Stereo first, restored;
    Hosted second;
};

RestoredPair saveAndRestore (Hosted& original, const Case& c)
{
    RestoredPair pair;
    auto withSettings = notesOnBothManuals ();
    withSettings.changes = savedSettings ();
    pair.first = renderHosted (original, withSettings);

    juce::MemoryBlock state;
    original.instance->getStateInformation (state);
    EXPECT_GT (state.getSize (), 0u);

    pair.second = instantiate (c.format, c.rate);

    if (pair.second.instance != nullptr)
    {
        pair.second.instance->setStateInformation (state.getData (), (int) state.getSize ());
        pair.restored = renderHosted (pair.second, notesOnBothManuals ());
        pair.second.instance->releaseResources ();
    }

    return pair;
}

TEST_P (HostedPlugin, SavedStateRestoresIntoASecondInstance)
{
    auto pair = saveAndRestore (hosted, GetParam ());
    ASSERT_NE (pair.second.instance, nullptr);

    auto withSettings = notesOnBothManuals ();
    withSettings.changes = savedSettings ();

    std::string where;
    EXPECT_GT (peak (pair.restored), 0.01f);
    EXPECT_LT (maxDifference (pair.first, pair.restored, &where), tolerance) << where;
    EXPECT_LT (maxDifference (pair.restored, renderReference (withSettings, GetParam ().rate), &where), tolerance)
        << where;

    // The settings must matter, or the comparison shows nothing.
    EXPECT_GT (maxDifference (pair.restored, renderReference (notesOnBothManuals (), GetParam ().rate)), 0.01);
}

// What the host shows (generic editor, automation lanes) after a restore.
TEST_P (HostedPlugin, HostSeesTheRestoredValues)
{
    auto pair = saveAndRestore (hosted, GetParam ());
    ASSERT_NE (pair.second.instance, nullptr);

    for (int i = 0; i < numOrganParameters; ++i)
        EXPECT_NEAR (pair.second.organ[(size_t) i]->getValue (), hosted.organ[(size_t) i]->getValue (), tolerance)
            << quarbell::parameterTable[(size_t) i].id;

    for (const auto& c : savedSettings ())
        EXPECT_NEAR (pair.second.organ[(size_t) c.index]->getValue (), c.normalised, tolerance)
            << quarbell::parameterTable[(size_t) c.index].id;
}

TEST_P (HostedPlugin, EditorOpensAndClosesWhileAudioRenders)
{
    ASSERT_TRUE (plugin->hasEditor ());

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };
    float loudest = 0.0f;

    std::thread audio (
        [&]
        {
            const int channels
                = std::max ({ 2, plugin->getTotalNumInputChannels (), plugin->getTotalNumOutputChannels () });
            juce::AudioBuffer<float> buffer (channels, blockSize);
            juce::MidiBuffer midi;

            for (int b = 0; !stop; ++b)
            {
                midi.clear ();

                // A chord that comes and goes, so there is always something to hear.
                if (b % 40 == 0)
                    for (int note : { 60, 64, 67 })
                        midi.addEvent (on (1, note), 0);
                else if (b % 40 == 30)
                    for (int note : { 60, 64, 67 })
                        midi.addEvent (off (1, note), 0);

                buffer.clear ();
                plugin->processBlock (buffer, midi);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const float x = buffer.getSample (c, i);
                        finite = finite && std::isfinite (x);
                        loudest = std::max (loudest, std::abs (x));
                    }

                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });

    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        const int blocksBefore = blocks;

        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded ());
        ASSERT_NE (editor, nullptr);

        {
            HostWindow window (*editor, 300);

            EXPECT_GT (editor->getWidth (), 0);
            EXPECT_GT (editor->getHeight (), 0);
            EXPECT_TRUE (window.isOnDesktop ());

            window.clearContentComponent ();
        }

        editor.reset ();
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);

        EXPECT_GT (blocks.load (), blocksBefore) << "audio stalled while the editor was open";
    }

    stop = true;
    audio.join ();

    EXPECT_TRUE (finite);
    EXPECT_GT (loudest, 0.01f);
    EXPECT_EQ (plugin->getActiveEditor (), nullptr);
}

// The window opens at the zoom the player chose last, and a zoom chosen with
// Ctrl + while it is open resizes the host's window: the plug-in asks its
// host for the new size, and the host gives it.
TEST_P (HostedPlugin, EditorOpensAtTheRememberedZoomAndTheHostWindowFollowsCtrlPlus)
{
    if (!juce::File ("/usr/bin/xdotool").existsAsFile ())
        GTEST_SKIP () << "xdotool is needed to press the keys";

    // The configuration folder ctest gives this program (the plug-in in this
    // process reads the zoom there); never the user's own.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    if (!configHome.contains ("config-home"))
        GTEST_SKIP () << "run through ctest, which gives it a configuration folder of its own";

    const auto settings = juce::File (configHome).getChildFile ("Quarbell").getChildFile ("editor.settings");
    settings.getParentDirectory ().createDirectory ();

    const struct
    {
        int stored;
        int width, height;
    } cases[] { { 75, juce::roundToInt (925 * 0.75), juce::roundToInt (510 * 0.75) }, { 200, 1850, 1020 },
        { 100, 925, 510 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        settings.replaceWithText (
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"zoom\" val=\""
            + juce::String (c.stored) + "\"/>\n</PROPERTIES>\n");

        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded ());
        ASSERT_NE (editor, nullptr);

        {
            HostWindow window (*editor, 500);

            EXPECT_EQ (editor->getWidth (), c.width);
            EXPECT_EQ (editor->getHeight (), c.height);

            // JUCE's LV2 host does not pass the keys on to its plug-in's window;
            // the LV2 window's resize is checked in jalv instead.
            if (c.stored == 100 && GetParam ().format == Format::vst3)
            {
                // A click on the wood gives the window the keys; Ctrl + zooms to
                // 125 %. The message loop runs while xdotool works.
                const auto id = juce::String ((juce::pointer_sized_uint) window.getWindowHandle ());
                juce::ChildProcess xdotool;
                ASSERT_TRUE (xdotool.start (juce::StringArray { "xdotool", "mousemove", "--window", id, "450", "12",
                                                "click", "1", "sleep", "0.3", "key", "ctrl+equal" },
                    0));

                for (int i = 0; i < 100 && (xdotool.isRunning () || editor->getWidth () != 1156); ++i)
                    juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);

                EXPECT_EQ (editor->getWidth (), 1156);
                EXPECT_EQ (editor->getHeight (), 638);
                EXPECT_EQ (window.getContentComponent ()->getWidth (), 1156);
                EXPECT_TRUE (settings.loadFileAsString ().contains ("val=\"125\""));

                // JUCE's X11 embedding answers the resize with calls it posts
                // to itself; they must run before the window goes.
                juce::MessageManager::getInstance ()->runDispatchLoopUntil (500);
            }

            // As a host closes a plug-in's window: the window first, then the editor.
            window.clearContentComponent ();
        }

        editor.reset ();
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
    }

    settings.deleteFile ();
}

//==============================================================================
// The factory presets as the host's own preset files: LV2 presets in the
// bundle (JUCE's LV2 host lists them as programs, through lilv) and .vstpreset
// files. Each one loaded must set the parameters the editor's preset menu sets,
// and, like the menu, leave the split keyboard switch alone.

// The preset's normalised values in parameter order: each of its values
// through the range of its parameter's framework object.
std::vector<float> factoryPresetValues (int index)
{
    std::vector<float> values;

    // The original parameters; presets leave the later ones alone.
    for (const auto& v : quarbell::factoryPreset (index))
    {
        const auto& info = quarbell::parameterInfo (v.id);
        const float step = info.kind == quarbell::ParameterKind::continuous ? 0.0f : 1.0f;
        const juce::NormalisableRange<float> range (info.minimum, info.maximum, step);
        EXPECT_EQ (quarbell::indexOf (v.id), (int) values.size ()) << info.id;
        values.push_back (range.convertTo0to1 (v.value));
    }

    EXPECT_EQ ((int) values.size (), quarbell::numOriginalParameters);
    return values;
}

// Loads one preset file the format's own way.
bool loadPresetFile (Hosted& hosted, Format format, int index)
{
    const juce::String name = quarbell::factoryPresetsNames[(size_t) index];

    if (format == Format::lv2)
    {
        auto& p = *hosted.instance;

        for (int program = 0; program < p.getNumPrograms (); ++program)
            if (p.getProgramName (program) == name)
            {
                p.setCurrentProgram (program);
                return true;
            }

        ADD_FAILURE () << "no LV2 preset named \"" << name << "\"";
        return false;
    }

    juce::MemoryBlock file;

    if (!setup.vst3Presets.getChildFile (name + ".vstpreset").loadFileAsData (file))
    {
        ADD_FAILURE () << "cannot read " << name << ".vstpreset in " << setup.vst3Presets.getFullPathName ();
        return false;
    }

    return juce::VST3PluginFormat::setStateFromVSTPresetFile (hosted.instance.get (), file);
}

TEST_P (HostedPlugin, FactoryPresetFilesSetTheMenuValues)
{
    const auto format = GetParam ().format;
    const int split = indexOf ("splitkeyboard");
    const Score oneBlock { 1, {}, {} };

    if (format == Format::lv2)
    {
        juce::StringArray names;

        for (int program = 0; program < plugin->getNumPrograms (); ++program)
            names.add (plugin->getProgramName (program));

        for (const char* name : quarbell::factoryPresetsNames)
            EXPECT_EQ (std::count (names.begin (), names.end (), juce::String (name)), 1) << name;

        std::cout << "LV2 presets: " << names.joinIntoString (", ") << std::endl;
    }

    for (int k = 0; k < quarbell::numFactoryPresets; ++k)
    {
        SCOPED_TRACE (quarbell::factoryPresetsNames[(size_t) k]);
        const auto expected = factoryPresetValues (k);

        // Every parameter far from the preset's value first, the split on, so
        // each value read afterwards must have come from the preset file.
        for (size_t i = 0; i < expected.size (); ++i)
            hosted.organ[i]->setValue (expected[i] < 0.5f ? 1.0f : 0.0f);

        hosted.organ[(size_t) split]->setValue (1.0f);
        renderHosted (hosted, oneBlock);

        ASSERT_TRUE (loadPresetFile (hosted, format, k));
        renderHosted (hosted, oneBlock); // LV2 reports parameter values from its run call

        for (size_t i = 0; i < expected.size (); ++i)
            EXPECT_NEAR (hosted.organ[i]->getValue (), (int) i == split ? 1.0f : expected[i], tolerance)
                << quarbell::parameterTable[i].id;
    }

    // Spot checks against the preset table itself: Corvo Jazz's lower 5 1/3'
    // drawbar at 5 of 8, Lord of rock's Leslie gain, Dark Solo's percussion.
    ASSERT_TRUE (loadPresetFile (hosted, format, 0));
    renderHosted (hosted, oneBlock);
    EXPECT_NEAR (hosted.organ[(size_t) indexOf ("lowdrawbar1")]->getValue (), 0.625f, tolerance);
    ASSERT_TRUE (loadPresetFile (hosted, format, 1));
    renderHosted (hosted, oneBlock);
    EXPECT_NEAR (hosted.organ[(size_t) indexOf ("leslieGain")]->getValue (), 0.67676765f, tolerance);
    EXPECT_NEAR (hosted.organ[(size_t) indexOf ("drawbar3")]->getValue (), 0.0f, tolerance);
    ASSERT_TRUE (loadPresetFile (hosted, format, 11));
    renderHosted (hosted, oneBlock);
    EXPECT_NEAR (hosted.organ[(size_t) indexOf ("percussion")]->getValue (), 1.0f, tolerance);
    EXPECT_NEAR (hosted.organ[(size_t) indexOf ("percVol")]->getValue (), 0.0f, tolerance);
}

//==============================================================================
// A player's session: a factory preset picked the format's own way, controls
// moved on top of it, the session saved; then reloaded into a fresh instance,
// and into the same instance after the player went on to another sound. The
// reload must show every saved value and play them.

int presetIndex (const char* name)
{
    for (int k = 0; k < quarbell::numFactoryPresets; ++k)
        if (juce::String (quarbell::factoryPresetsNames[(size_t) k]) == name)
            return k;

    ADD_FAILURE () << "no factory preset " << name;
    return 0;
}

// Moves made before the first block. Each value lands exactly on a plain one
// (vcMode 2 of 0..5, Master Tune 435 Hz, Transpose +6), so every format
// delivers the same float.
std::vector<Score::Change> movesOnPurpleRock ()
{
    return { { 0, indexOf ("drawbar0"), 0.75f }, { 0, indexOf ("drawbar8"), 0.25f },
        { 0, indexOf ("lowdrawbar3"), 0.5f }, { 0, indexOf ("percussion"), 0.0f }, { 0, indexOf ("vcUpOnOff"), 1.0f },
        { 0, indexOf ("vcMode"), 0.4f }, { 0, indexOf ("FastLeslie"), 1.0f }, { 0, indexOf ("reverbMix"), 0.25f },
        { 0, indexOf ("masterTune"), 0.25f }, { 0, indexOf ("transpose"), 0.75f } };
}

std::vector<Score::Change> movesOnDarkSolo ()
{
    return { { 0, indexOf ("drawbar0"), 0.0f }, { 0, indexOf ("lowdrawbar3"), 1.0f },
        { 0, indexOf ("leslieOnOff"), 0.0f }, { 0, indexOf ("reverbMix"), 1.0f }, { 0, indexOf ("leakageLevel"), 1.0f },
        { 0, indexOf ("transpose"), 0.25f } };
}

std::vector<float> hostValues (const Hosted& hosted)
{
    std::vector<float> values;

    for (auto* p : hosted.organ)
        values.push_back (p->getValue ());

    return values;
}

void expectHostValues (const Hosted& hosted, const std::vector<float>& expected, const char* when)
{
    for (int i = 0; i < numOrganParameters; ++i)
        EXPECT_NEAR (hosted.organ[(size_t) i]->getValue (), expected[(size_t) i], tolerance)
            << when << ": " << quarbell::parameterTable[(size_t) i].id;
}

TEST_P (HostedPlugin, APresetWithMovesSavedAndReloadedShowsAndPlaysTheSavedValues)
{
    const auto format = GetParam ().format;
    const int rate = GetParam ().rate;
    const int purpleRock = presetIndex ("Purple Rock");

    // The preset's values as the host shows them (LV2 reports them from its
    // first run), read from an instance of their own.
    std::vector<float> presetValues;
    {
        auto probe = instantiate (format, rate);
        ASSERT_NE (probe.instance, nullptr);
        ASSERT_TRUE (loadPresetFile (probe, format, purpleRock));
        renderHosted (probe, Score { 1, {}, {} });
        presetValues = hostValues (probe);
        probe.instance->releaseResources ();
    }

    // The take: the preset picked, controls moved, then the notes, all before
    // the first block (a move later would start a rotor or a glide later).
    auto take = notesOnBothManuals ();
    take.changes = movesOnPurpleRock ();
    ASSERT_TRUE (loadPresetFile (hosted, format, purpleRock));
    const auto played = renderHosted (hosted, take);
    const auto saved = hostValues (hosted);

    for (const auto& c : take.changes)
        EXPECT_NEAR (saved[(size_t) c.index], c.normalised, tolerance) << quarbell::parameterTable[(size_t) c.index].id;

    // What was played is the engine at the preset's values with the moves;
    // both must be audible, or the comparisons below would not show them kept.
    auto presetOnly = take;
    presetOnly.changes.clear ();

    for (int i = 0; i < numOrganParameters; ++i)
        presetOnly.changes.push_back ({ 0, i, presetValues[(size_t) i] });

    auto presetWithMoves = presetOnly;
    presetWithMoves.changes.insert (presetWithMoves.changes.end (), take.changes.begin (), take.changes.end ());

    std::string where;
    EXPECT_LT (maxDifference (played, renderReference (presetWithMoves, rate), &where), tolerance)
        << "before saving: " << where;
    EXPECT_GT (maxDifference (played, renderReference (presetOnly, rate)), 0.01) << "the moves should be audible";
    EXPECT_GT (maxDifference (played, renderReference (take, rate)), 0.01) << "the preset should be audible";

    juce::MemoryBlock state;
    hosted.instance->getStateInformation (state);
    ASSERT_GT (state.getSize (), 0u);
    auto replay = take;
    replay.changes.clear ();

    {
        SCOPED_TRACE ("a fresh instance");
        auto fresh = instantiate (format, rate);
        ASSERT_NE (fresh.instance, nullptr);
        fresh.instance->setStateInformation (state.getData (), (int) state.getSize ());

        // JUCE's LV2 host learns parameter values only from the plug-in's run.
        if (format == Format::vst3)
            expectHostValues (fresh, saved, "right after the restore");

        const auto reloaded = renderHosted (fresh, replay);
        expectHostValues (fresh, saved, "after playing");
        EXPECT_LT (maxDifference (reloaded, played, &where), tolerance) << where;
        fresh.instance->releaseResources ();
    }

    {
        SCOPED_TRACE ("the same instance after another preset and moves");
        const Score aWhile { 8, { { 0, on (1, 62) }, { 0, on (2, 50) } }, movesOnDarkSolo () };
        ASSERT_TRUE (loadPresetFile (hosted, format, presetIndex ("Dark Solo")));
        renderHosted (hosted, aWhile);

        int moved = 0;

        for (int i = 0; i < numOrganParameters; ++i)
            moved += std::abs (hosted.organ[(size_t) i]->getValue () - saved[(size_t) i]) > 0.01f ? 1 : 0;

        EXPECT_GE (moved, 10) << "the other sound should differ from the saved one";

        hosted.instance->setStateInformation (state.getData (), (int) state.getSize ());

        if (format == Format::vst3)
            expectHostValues (hosted, saved, "right after the restore");

        renderHosted (hosted, Score { 1, {}, {} });
        expectHostValues (hosted, saved, "after playing");

        // Rotors, reverb and held keys carry on from the other sound; played
        // from the start again, the instance must sound as it did when saved.
        hosted.instance->releaseResources ();
        hosted.instance->prepareToPlay (rate, blockSize);
        const auto reloaded = renderHosted (hosted, replay);
        expectHostValues (hosted, saved, "after starting again");
        EXPECT_LT (maxDifference (reloaded, played, &where), tolerance) << where;
    }
}

// The .vstpreset files name the class the plug-in's own preset files name: a
// host refuses a preset of another class.
TEST_P (HostedPlugin, VstPresetFilesNameThePluginsClass)
{
    if (GetParam ().format != Format::vst3)
        GTEST_SKIP () << "VST3 only";

    struct PresetWriter : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { written = client.getPreset (); }
        juce::MemoryBlock written;
    } host;

    plugin->getExtensions (host);
    ASSERT_GT (host.written.getSize (), 48u);

    for (const char* name : quarbell::factoryPresetsNames)
    {
        juce::MemoryBlock ours;
        ASSERT_TRUE (setup.vst3Presets.getChildFile (juce::String (name) + ".vstpreset").loadFileAsData (ours)) << name;
        ASSERT_GT (ours.getSize (), 48u);
        // "VST3", version, 32 hexadecimal digits of the class ID.
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) ours.getData (), 40),
            juce::String::fromUTF8 ((const char*) host.written.getData (), 40))
            << name;
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin,
    testing::Values (Case { Format::vst3, 44100 }, Case { Format::vst3, 48000 }, Case { Format::lv2, 44100 },
        Case { Format::lv2, 48000 }),
    caseName);

} // namespace

//==============================================================================
namespace
{
int parseOptions (int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String key (argv[i]);
        const juce::File value (juce::File::getCurrentWorkingDirectory ().getChildFile (argv[i + 1]));

        if (key == "--vst3")
            setup.vst3Bundle = value;
        else if (key == "--lv2")
            setup.lv2Folder = value.getParentDirectory ();
        else if (key == "--reference")
            setup.referenceRenderer = value;
        else if (key == "--vst3-presets")
            setup.vst3Presets = value;
        else
        {
            std::cerr << "unknown option " << key << std::endl;
            return 2;
        }
    }

    if (!setup.vst3Bundle.isDirectory () || !setup.lv2Folder.getChildFile ("Quarbell.lv2").isDirectory ()
        || !setup.referenceRenderer.existsAsFile () || !setup.vst3Presets.isDirectory ())
    {
        std::cerr << "usage: quarbell_host_test --vst3 Quarbell.vst3 --lv2 Quarbell.lv2 "
                     "--reference quarbell_reference_render --vst3-presets FOLDER [gtest flags]"
                  << std::endl;
        return 2;
    }

    return 0;
}

// A JUCE application, as a real host is: only then does JUCE set up Xlib for
// threads and install its X error handlers. Without them the first X error
// (JUCE asks for window-manager properties that a bare Xvfb lacks) ends the
// process through Xlib's default handler.
class HostTestApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName () override { return "quarbell_host_test"; }
    const juce::String getApplicationVersion () override { return "1"; }
    bool moreThanOneInstanceAllowed () override { return true; }

    void initialise (const juce::String&) override
    {
        setup.formats = std::make_unique<juce::AudioPluginFormatManager> ();
        setup.formats->addFormat (new juce::VST3PluginFormat ());

        auto lv2 = std::make_unique<juce::LV2PluginFormat> ();
        lv2->searchPathsForPlugins (juce::FileSearchPath (setup.lv2Folder.getFullPathName ()), false);
        setup.formats->addFormat (lv2.release ());

        // Run from the message loop, so the editor tests can spin it.
        juce::MessageManager::callAsync (
            [this]
            {
                setApplicationReturnValue (RUN_ALL_TESTS ());
                quit ();
            });
    }

    void shutdown () override { setup.formats.reset (); }
    void systemRequestedQuit () override { }
};

juce::JUCEApplicationBase* createApplication ()
{
    return new HostTestApplication ();
}
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    if (const int bad = parseOptions (argc, argv))
        return bad;

    // JUCE's LV2 format always scans ~/.lv2 first (it sets lilv's search path
    // itself, so LV2_PATH is ignored), and the build copies a bundle there that
    // may be stale or another tree's: the first bundle with a URI wins. An empty
    // home folder keeps the bundle under test the only one.
    const auto scratch = juce::File::createTempFile ("quarbell-host-test");
    scratch.createDirectory ();
    setup.scratch = scratch;
    setenv ("HOME", scratch.getFullPathName ().toRawUTF8 (), 1);
    setenv ("LV2_PATH", setup.lv2Folder.getFullPathName ().toRawUTF8 (), 1);

    juce::JUCEApplicationBase::createInstance = &createApplication;
    const int result = juce::JUCEApplicationBase::main (argc, (const char**) argv);

    scratch.deleteRecursively ();
    return result;
}
