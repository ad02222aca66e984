#include "OrganHarness.h"

#include <algorithm>

#include <cassert>
#include <string>

namespace
{
quarbell::ParameterId idOf (const char* id)
{
    const int index = quarbell::parameterIndex (id);
    assert (index >= 0);
    return static_cast<quarbell::ParameterId> (index);
}
} // namespace

OrganHarness::OrganHarness (double sampleRate, Tap tap)
{
    core.setOutputTap (tap);
    core.prepare (sampleRate, 512);
    settings = parameters.organSettings ();
}

void OrganHarness::set (const char* id, float valueInOwnRange)
{
    parameters.set (idOf (id), valueInOwnRange);
    settings = parameters.organSettings ();
}

float OrganHarness::get (const char* id) const
{
    return parameters.get (idOf (id));
}

void OrganHarness::soloDrawbars (std::initializer_list<int> drawbars, bool lower)
{
    const std::string prefix = lower ? "lowdrawbar" : "drawbar";

    for (int k = 0; k < 9; ++k)
        set ((prefix + std::to_string (k)).c_str (), 8.0f);

    for (int k : drawbars)
        set ((prefix + std::to_string (k)).c_str (), 0.0f);
}

void OrganHarness::noteOn (int note, int channel, int velocity)
{
    send ({ (uint8_t) (0x90 | (channel - 1)), (uint8_t) note, (uint8_t) velocity }, nextOffset);
}

void OrganHarness::noteOff (int note, int channel)
{
    send ({ (uint8_t) (0x80 | (channel - 1)), (uint8_t) note, 0 }, nextOffset);
}

void OrganHarness::controller (int number, int value, int channel)
{
    send ({ (uint8_t) (0xb0 | (channel - 1)), (uint8_t) number, (uint8_t) value }, nextOffset);
}

void OrganHarness::send (std::vector<uint8_t> bytes, int sampleOffset)
{
    pending.emplace_back (std::move (bytes), sampleOffset);
}

OrganHarness::Block OrganHarness::render (int numSamples)
{
    std::vector<quarbell::MidiEvent> events;

    for (const auto& [message, offset] : pending)
        events.push_back ({ message.data (), (int32_t) message.size (), offset });

    // A fresh snapshot per block, as the plug-in takes one from its parameters.
    settings = parameters.organSettings ();

    Block block;
    block.left.assign ((size_t) numSamples, 0.0f);
    block.right.assign ((size_t) numSamples, 0.0f);
    core.process (
        block.left.data (), block.right.data (), numSamples, settings, events.data (), (int) events.size (), this);
    pending.clear ();
    return block;
}

OrganHarness::Block OrganHarness::playSong (
    const std::vector<SongNote>& song, const std::vector<int>& blockSizes, int length)
{
    std::vector<SongMessage> messages;

    for (const auto& e : song)
        messages.push_back ({ e.at,
            { (uint8_t) ((e.on ? 0x90 : 0x80) | (e.channel - 1)), (uint8_t) e.note, (uint8_t) (e.on ? 100 : 0) } });

    return playMessages (messages, blockSizes, length);
}

OrganHarness::Block OrganHarness::playMessages (
    const std::vector<SongMessage>& song, const std::vector<int>& blockSizes, int length)
{
    Block whole;
    whole.left.reserve ((size_t) length);
    whole.right.reserve ((size_t) length);
    size_t k = 0;

    for (int start = 0; start < length;)
    {
        const int n = std::min (blockSizes[k++ % blockSizes.size ()], length - start);

        for (const auto& e : song)
            if (e.at >= start && e.at < start + n)
                send (e.bytes, e.at - start);

        const auto b = render (n);
        whole.left.insert (whole.left.end (), b.left.begin (), b.left.end ());
        whole.right.insert (whole.right.end (), b.right.begin (), b.right.end ());
        start += n;
    }

    return whole;
}

void OrganHarness::organChangedParameter (quarbell::ParameterId id, float value)
{
    // The plug-in sets its parameter object to the new value.
    parameters.set (id, value);

    if (listener != nullptr)
        listener->organChangedParameter (id, value);
}

int OrganHarness::slotOf (int note) const
{
    for (int i = 0; i < quarbell::ToneGenerator::numKeySlots; ++i)
        if (core.generator ().slot (i).active && core.generator ().slot (i).note == note)
            return i;

    return -1;
}

int OrganHarness::activeSlots () const
{
    int count = 0;

    for (int i = 0; i < quarbell::ToneGenerator::numKeySlots; ++i)
        count += core.generator ().slot (i).active ? 1 : 0;

    return count;
}
