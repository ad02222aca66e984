#pragma once

#include <Organ.h>
#include <ParameterValues.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

// A prepared organ with helpers to set parameters in their own range, send
// MIDI and render blocks. Parameters keep their values as the plug-in's
// parameter objects do, and what the organ changes itself comes back into them.
struct OrganHarness : private quarbell::OrganListener
{
    using Tap = quarbell::OutputTap;

    // By default the harness listens to the generator alone (channel 0 upper,
    // channel 1 lower manual).
    explicit OrganHarness (double sampleRate = 48000.0, Tap tap = Tap::generator);

    void set (const char* id, float valueInOwnRange);
    float get (const char* id) const;

    // Only the drawbars listed sound on the given manual (all others at 8).
    void soloDrawbars (std::initializer_list<int> drawbars, bool lower = false);

    void noteOn (int note, int channel = 1, int velocity = 100);
    void noteOff (int note, int channel = 1);
    void controller (int number, int value, int channel = 1);
    // Any message, as raw bytes, for the next block, at a sample position in it.
    void send (std::vector<uint8_t> bytes, int sampleOffset = 0);
    // The next message sent goes to this position of the next block.
    int nextOffset = 0;

    // Renders with the MIDI queued since the last call; returns channel 0 and 1.
    struct Block
    {
        std::vector<float> left, right;
    };
    Block render (int numSamples);

    // A key pressed or let go at a sample of a song.
    struct SongNote
    {
        int at, note, channel;
        bool on;
    };

    // Plays the song for `length` samples in blocks of the given sizes, in
    // turn, each note at its own sample; returns the whole output.
    Block playSong (const std::vector<SongNote>& song, const std::vector<int>& blockSizes, int length);

    // Any message at a sample of a song.
    struct SongMessage
    {
        int at;
        std::vector<uint8_t> bytes;
    };

    // As playSong, with messages of any kind, in time order.
    Block playMessages (const std::vector<SongMessage>& song, const std::vector<int>& blockSizes, int length);

    // Index of the first slot holding this note, or -1.
    int slotOf (int note) const;
    int activeSlots () const;

    // Also told of the parameters the organ changes itself.
    quarbell::OrganListener* listener = nullptr;

    // On the heap: the organ's delay lines are too large for several on a stack.
    std::unique_ptr<quarbell::Organ> owned = std::make_unique<quarbell::Organ> ();
    quarbell::Organ& core = *owned;
    quarbell::ParameterValues parameters;
    // The last block's snapshot, with the organ's own changes in it.
    quarbell::OrganSettings settings;
    std::vector<std::pair<std::vector<uint8_t>, int>> pending;

private:
    void organChangedParameter (quarbell::ParameterId id, float value) override;
};
