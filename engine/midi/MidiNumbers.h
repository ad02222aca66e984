#pragma once

// The MIDI numbers the organ understands, named once.
namespace quarbell::midi
{

// Status bytes of channel messages, without the channel.
constexpr int noteOff = 0x80;
constexpr int noteOn = 0x90;
constexpr int controlChange = 0xb0;
constexpr int programChange = 0xc0;
constexpr int typeMask = 0xf0;
constexpr int channelMask = 0x0f;
constexpr int dataMask = 0x7f;

constexpr int maxValue = 127;
// A switch controller is on from here.
constexpr int switchOnValue = 64;

// Controllers with a meaning of their own.
constexpr int bankSelect = 0;
constexpr int modulationWheel = 1;
constexpr int channelVolume = 7;
constexpr int expressionPedal = 11;
constexpr int bankSelectLsb = 32;
constexpr int sustainPedal = 64;
constexpr int numControllers = 128;

// Channel mode messages: 120 and up.
constexpr int firstChannelMode = 120;
constexpr int allSoundOff = 120;
constexpr int allNotesOff = 123;

} // namespace quarbell::midi
