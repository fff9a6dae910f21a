#pragma once
// The owner of published devices: it is handed what clients send to the
// devices' destinations.

#include <CoreMIDI/MIDIServices.h>

namespace platform::coremidi {

class MidiDriver {
 public:
  virtual ~MidiDriver() = default;
  // On the sender's thread, never under the server's lock; the list is valid
  // during the call.
  virtual void send(MIDIEndpointRef destination, const MIDIPacketList& list) = 0;
};

}  // namespace platform::coremidi
