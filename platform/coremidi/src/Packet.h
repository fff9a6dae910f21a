#pragma once
// One packet as the server keeps it between a source and the receive thread.

#include <CoreMIDI/MIDIServices.h>

#include <cstddef>
#include <vector>

namespace platform::coremidi {

// What a MIDIPacket takes before its data, and the most data its length
// field counts.
inline constexpr size_t kPacketHeader = offsetof(MIDIPacket, data);
inline constexpr size_t kLongestPacket = 0xFFFF;

struct Packet {
  MIDITimeStamp timeStamp;
  std::vector<Byte> bytes;
};

}  // namespace platform::coremidi
