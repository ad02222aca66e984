#pragma once

#include <cstdint>

namespace quarbell
{

// One MIDI message of a block, at its sample position in that block. The
// bytes belong to the caller and are read only during Organ::process.
struct MidiEvent
{
    const uint8_t* data = nullptr;
    int32_t size = 0;
    int32_t sampleOffset = 0;
};

} // namespace quarbell
