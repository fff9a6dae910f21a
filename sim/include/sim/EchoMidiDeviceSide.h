#pragma once
// A MIDI port that answers every piece the computer sends with the same
// bytes: the small device tests and the run script plug in where no
// firmware of the device's own is wanted.

#include <mutex>

#include "sim/MidiDeviceSide.h"

namespace sim {

class EchoMidiDeviceSide : public MidiDeviceSide {
 public:
  void connect(ToHost toHost) override;
  void fromHost(std::span<const uint8_t> bytes) override;

 private:
  // Held while answering, so detaching waits for an answer in flight.
  std::mutex m_lock;
  ToHost m_toHost;
};

}  // namespace sim
