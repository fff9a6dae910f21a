#pragma once
// The device's end of one simulated USB MIDI port: the simulated MIDI driver
// hands it what the computer sends and takes back what the device answers.

#include <cstdint>
#include <functional>
#include <span>

namespace sim {

class MidiDeviceSide {
 public:
  // One delivery from the device to the computer (one packet list).
  using ToHost = std::function<void(std::span<const uint8_t>)>;

  virtual ~MidiDeviceSide() = default;

  // Attaches the way back to the computer; an empty function detaches it.
  // When detaching returns, no call of the old function is in flight.
  virtual void connect(ToHost toHost) = 0;

  // Bytes from the computer as the driver received them, in order; a host
  // message may arrive split over several calls. May be called on any
  // thread, never while a call of ToHost holds a lock the caller needs.
  virtual void fromHost(std::span<const uint8_t> bytes) = 0;
};

}  // namespace sim
