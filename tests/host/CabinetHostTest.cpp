// Loads the built Quarbell Cabinet (VST3 and LV2) through JUCE's own hosting,
// the way a host would: its identity and buses, audio through it against the
// effect run directly, and its state round trip.
//
//   quarbell_cabinet_host_test --vst3 "Quarbell Cabinet.vst3" --lv2 FOLDER_OF_THE_BUNDLE [gtest flags]

#include "HostWindow.h"

#include <Signals.h>
#include <effect/CabinetEffect.h>
#include <effect/CabinetPresets.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace quarbell::effect;

namespace
{
constexpr const char* lv2Uri = "https://quarbell.org/plugins/quarbell-cabinet";
constexpr int blockSize = 512;
constexpr double rate = 48000.0;

juce::File vst3Bundle, lv2Folder;
std::unique_ptr<juce::AudioPluginFormatManager> formats;

enum class Format
{
    vst3,
    lv2
};

const char* formatName (Format f)
{
    return f == Format::vst3 ? "VST3" : "LV2";
}

struct Hosted
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::vector<juce::AudioProcessorParameter*> parameters; // by the effect's table
};

Hosted instantiate (Format f, bool monoInput = false)
{
    juce::OwnedArray<juce::PluginDescription> types;

    for (auto* format : formats->getFormats ())
        if (format->getName () == formatName (f))
            format->findAllTypesForFile (types, f == Format::vst3 ? vst3Bundle.getFullPathName () : lv2Uri);

    Hosted hosted;

    if (types.size () != 1)
    {
        ADD_FAILURE () << formatName (f) << ": expected one plug-in type, found " << types.size ();
        return hosted;
    }

    juce::String error;
    hosted.instance = formats->createPluginInstance (*types[0], rate, blockSize, error);

    if (hosted.instance == nullptr)
    {
        ADD_FAILURE () << formatName (f) << ": cannot instantiate: " << error;
        return hosted;
    }

    // An LV2 plug-in's ports are fixed: only VST3 hosts choose a mono input.
    if (monoInput && f == Format::vst3)
    {
        auto layout = hosted.instance->getBusesLayout ();
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono ();
        EXPECT_TRUE (hosted.instance->setBusesLayout (layout)) << formatName (f) << ": mono input refused";
    }

    hosted.instance->prepareToPlay (rate, blockSize);

    // By name: LV2 hosts sort the parameters by URI.
    for (const auto& info : cabinetParameterTable)
    {
        juce::AudioProcessorParameter* match = nullptr;

        for (auto* candidate : hosted.instance->getParameters ())
            if (candidate->getName (1024) == info.name)
                match = candidate;

        hosted.parameters.push_back (match);
    }

    return hosted;
}

std::vector<float> noise (size_t n, unsigned seed)
{
    return quarbell::test::uniformNoise (n, seed, 0.4f);
}

struct Stereo
{
    std::vector<float> left, right;
};

// The input through the hosted plug-in in blocks; MIDI CC 1 at 127 at the
// start of block 20.
Stereo playHosted (Hosted& hosted, const Stereo& input)
{
    auto& p = *hosted.instance;
    const int channels = std::max ({ 2, p.getTotalNumInputChannels (), p.getTotalNumOutputChannels () });
    const bool mono = p.getTotalNumInputChannels () == 1;
    juce::AudioBuffer<float> buffer (channels, blockSize);
    Stereo out { std::vector<float> (input.left.size ()), std::vector<float> (input.left.size ()) };

    for (size_t done = 0; done < input.left.size (); done += blockSize)
    {
        const int n = (int) std::min<size_t> (blockSize, input.left.size () - done);
        buffer.setSize (channels, n, false, false, true);
        buffer.clear ();
        buffer.copyFrom (0, 0, input.left.data () + done, n);

        if (!mono)
            buffer.copyFrom (1, 0, input.right.data () + done, n);

        juce::MidiBuffer midi;

        if (done == 20 * blockSize)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0);

        p.processBlock (buffer, midi);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, out.left.begin () + (long) done);
        std::copy (buffer.getReadPointer (1), buffer.getReadPointer (1) + n, out.right.begin () + (long) done);
    }

    return out;
}

// The same through the effect itself, with the values the hosted
// parameters hold.
Stereo playDirect (const Hosted& hosted, const Stereo& input, bool mono)
{
    auto effect = std::make_unique<CabinetEffect> ();
    effect->prepare (rate, blockSize);
    CabinetEffectSettings settings;

    for (int i = 0; i < numCabinetParameters; ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (hosted.parameters[(size_t) i]);
        const auto& info = cabinetParameterTable[(size_t) i];
        const float v = p != nullptr
            ? p->convertFrom0to1 (p->getValue ())
            : info.minimum + (info.maximum - info.minimum) * hosted.parameters[(size_t) i]->getValue ();
        settings.values[(size_t) i] = asStoredValue (static_cast<Id> (i), v);
    }

    Stereo out { std::vector<float> (input.left.size ()), std::vector<float> (input.left.size ()) };
    const uint8_t wheel[3] { 0xb0, 1, 127 };

    for (size_t done = 0; done < input.left.size (); done += blockSize)
    {
        const int n = (int) std::min<size_t> (blockSize, input.left.size () - done);
        const quarbell::MidiEvent event { wheel, 3, 0 };
        const bool withWheel = done == 20 * blockSize;
        effect->process (input.left.data () + done, mono ? nullptr : input.right.data () + done,
            out.left.data () + done, out.right.data () + done, n, settings, withWheel ? &event : nullptr,
            withWheel ? 1 : 0);
    }

    return out;
}

double largestDifference (const Stereo& a, const Stereo& b)
{
    double d = 0.0;

    for (size_t i = 0; i < a.left.size (); ++i)
        d = std::max ({ d, (double) std::abs (a.left[i] - b.left[i]), (double) std::abs (a.right[i] - b.right[i]) });

    return d;
}

class HostedCabinet : public testing::TestWithParam<Format>
{
};

TEST_P (HostedCabinet, LoadsAsAnEffect)
{
    auto hosted = instantiate (GetParam ());
    ASSERT_NE (hosted.instance, nullptr);
    auto& p = *hosted.instance;
    EXPECT_EQ (p.getName (), "Quarbell Cabinet");
    EXPECT_FALSE (p.getPluginDescription ().isInstrument);
    EXPECT_TRUE (p.acceptsMidi ());
    EXPECT_EQ (p.getTotalNumInputChannels (), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels (), 2);

    for (int i = 0; i < numCabinetParameters; ++i)
    {
        const auto& info = cabinetParameterTable[(size_t) i];
        ASSERT_NE (hosted.parameters[(size_t) i], nullptr) << info.name;
        EXPECT_TRUE (hosted.parameters[(size_t) i]->isAutomatable ()) << info.name;
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (hosted.parameters[(size_t) i]);

        if (ranged != nullptr && info.kind == quarbell::ParameterKind::continuous)
            EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getDefaultValue ()), info.defaultValue, 1e-4) << info.name;
    }
}

// Stereo and mono input, at the defaults and with every parameter moved,
// comes out as from the effect itself, the wheel's message included.
TEST_P (HostedCabinet, PlaysAudioAsTheEffectDoes)
{
    for (bool mono : { false, true })
        for (bool moved : { false, true })
        {
            if (mono && GetParam () == Format::lv2)
                continue;

            auto hosted = instantiate (GetParam (), mono);
            ASSERT_NE (hosted.instance, nullptr);

            if (moved)
            {
                const float normalised[] { 0.0f, 0.0f, 0.0f, 0.4f, 0.7f, 1.0f, 0.5f, 0.6f, 0.5f, 0.8f, 0.5f };

                for (int i = 0; i < numCabinetParameters; ++i)
                    hosted.parameters[(size_t) i]->setValueNotifyingHost (normalised[i]);
            }

            const Stereo input { noise (48000, 1), noise (48000, 2) };
            const auto expected = playDirect (hosted, input, mono);
            const auto heard = playHosted (hosted, input);
            EXPECT_LE (largestDifference (heard, expected), 1.0e-6)
                << formatName (GetParam ()) << (mono ? " mono" : " stereo") << (moved ? ", moved" : ", defaults");
            EXPECT_GT (*std::max_element (heard.left.begin (), heard.left.end ()), 0.05f);

            // The wheel's top zone turned the speed to fast, for the host to see.
            // JUCE's VST3 host does not read a plug-in's own changes made in
            // process (the organ's wheel goes the same way): LV2 only.
            juce::MessageManager::getInstance ()->runDispatchLoopUntil (100);

            if (GetParam () == Format::lv2)
                EXPECT_GE (hosted.parameters[(size_t) indexOf (Id::fast)]->getValue (), 0.5f)
                    << formatName (GetParam ()) << (mono ? " mono" : " stereo") << (moved ? ", moved" : ", defaults");
        }
}

// The state of one instance, given to a fresh one, brings back every value
// and the same sound.
TEST_P (HostedCabinet, StateRoundTrip)
{
    auto first = instantiate (GetParam ());
    ASSERT_NE (first.instance, nullptr);
    const float normalised[] { 0.0f, 1.0f, 0.0f, 0.25f, 0.9f, 1.0f, 0.3f, 0.55f, 0.65f, 0.7f, 1.0f };

    for (int i = 0; i < numCabinetParameters; ++i)
        first.parameters[(size_t) i]->setValueNotifyingHost (normalised[i]);

    // A host sends parameter values with the next run (LV2): one block of silence.
    const Stereo silence { std::vector<float> (blockSize), std::vector<float> (blockSize) };
    playHosted (first, silence);
    juce::MemoryBlock state;
    first.instance->getStateInformation (state);
    EXPECT_GT (state.getSize (), 0u);

    auto second = instantiate (GetParam ());
    ASSERT_NE (second.instance, nullptr);
    second.instance->setStateInformation (state.getData (), (int) state.getSize ());
    playHosted (second, silence);
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (100);

    for (int i = 0; i < numCabinetParameters; ++i)
        EXPECT_EQ (second.parameters[(size_t) i]->getValue (), first.parameters[(size_t) i]->getValue ())
            << cabinetParameterTable[(size_t) i].id;

    juce::MemoryBlock again;
    second.instance->getStateInformation (again);
    EXPECT_EQ (again.toString (), state.toString ());

    const Stereo input { noise (24000, 3), noise (24000, 4) };
    EXPECT_EQ (largestDifference (playHosted (first, input), playHosted (second, input)), 0.0);
}

// The editor opens at its size in a window, and the audio thread goes on
// while it is shown.
TEST_P (HostedCabinet, EditorOpens)
{
    auto hosted = instantiate (GetParam ());
    ASSERT_NE (hosted.instance, nullptr);
    ASSERT_TRUE (hosted.instance->hasEditor ());
    std::unique_ptr<juce::AudioProcessorEditor> editor (hosted.instance->createEditorIfNeeded ());
    ASSERT_NE (editor, nullptr);

    {
        HostWindow window (*editor, 0);
        const Stereo input { noise (4800, 5), noise (4800, 6) };
        playHosted (hosted, input);
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (300);
        EXPECT_EQ (editor->getWidth (), 700);
        EXPECT_EQ (editor->getHeight (), 300);
        EXPECT_TRUE (window.isOnDesktop ());
        window.clearContentComponent ();
    }

    editor.reset ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
    EXPECT_EQ (hosted.instance->getActiveEditor (), nullptr);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedCabinet, testing::Values (Format::vst3, Format::lv2),
    [] (const testing::TestParamInfo<Format>& info) { return std::string (formatName (info.param)); });

class CabinetHostApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName () override { return "quarbell_cabinet_host_test"; }
    const juce::String getApplicationVersion () override { return "1"; }
    bool moreThanOneInstanceAllowed () override { return true; }

    void initialise (const juce::String&) override
    {
        formats = std::make_unique<juce::AudioPluginFormatManager> ();
        formats->addFormat (new juce::VST3PluginFormat ());
        auto lv2 = std::make_unique<juce::LV2PluginFormat> ();
        lv2->searchPathsForPlugins (juce::FileSearchPath (lv2Folder.getFullPathName ()), false);
        formats->addFormat (lv2.release ());

        juce::MessageManager::callAsync (
            [this]
            {
                setApplicationReturnValue (RUN_ALL_TESTS ());
                quit ();
            });
    }

    void shutdown () override { formats.reset (); }
    void systemRequestedQuit () override { }
};

juce::JUCEApplicationBase* createApplication ()
{
    return new CabinetHostApplication ();
}
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    for (int i = 1; i + 1 < argc; ++i)
    {
        if (juce::String (argv[i]) == "--vst3")
            vst3Bundle = juce::File (juce::String (argv[i + 1]));
        else if (juce::String (argv[i]) == "--lv2")
            lv2Folder = juce::File (juce::String (argv[i + 1]));
    }

    if (!vst3Bundle.isDirectory () || !lv2Folder.isDirectory ())
    {
        std::cerr << "usage: quarbell_cabinet_host_test --vst3 BUNDLE --lv2 FOLDER [gtest flags]" << std::endl;
        return 2;
    }

    // JUCE's LV2 host scans ~/.lv2 first: an empty home keeps the bundle under test the only one.
    const auto scratch = juce::File::createTempFile ("quarbell-cabinet-host-test");
    scratch.createDirectory ();
    setenv ("HOME", scratch.getFullPathName ().toRawUTF8 (), 1);
    setenv ("LV2_PATH", lv2Folder.getFullPathName ().toRawUTF8 (), 1);

    juce::JUCEApplicationBase::createInstance = &createApplication;
    const int result = juce::JUCEApplicationBase::main (argc, (const char**) argv);
    scratch.deleteRecursively ();
    return result;
}
