#pragma once
// One packet as the server keeps it between a source and the receive thread.

#include <CoreMIDI/MIDIServices.h>

#include <vector>

namespace platform::coremidi {

struct Packet {
  MIDITimeStamp timeStamp;
  std::vector<Byte> bytes;
};

}  // namespace platform::coremidi
