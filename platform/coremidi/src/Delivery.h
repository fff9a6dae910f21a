#pragma once
// What one source received, queued for one connected input port.

#include <CoreMIDI/MIDIServices.h>

#include <vector>

#include "Packet.h"

namespace platform::coremidi {

struct Delivery {
  MIDIPortRef port;
  MIDIReadProc readProc;
  void* readProcRefCon;
  void* connRefCon;
  uint64_t queuedAt;  // platform time
  std::vector<Packet> packets;
};

}  // namespace platform::coremidi
