#pragma once
// A packet list in storage of its own, built from packets; and the packets
// of a list, read back.

#include <PlatformCoreMIDI/ReceiveShaping.h>

#include <cstdint>
#include <vector>

#include "Packet.h"

namespace platform::coremidi {

class PacketListBuffer {
 public:
  explicit PacketListBuffer(const std::vector<Packet>& packets);

  const MIDIPacketList* list() const {
    return reinterpret_cast<const MIDIPacketList*>(words_.data());
  }

  static std::vector<Packet> packetsOf(const MIDIPacketList& list);
  // The lists one delivery of these packets makes under the shaping.
  static std::vector<PacketListBuffer> shape(const std::vector<Packet>& packets,
                                             const ReceiveShaping& shaping);

 private:
  std::vector<uint32_t> words_;  // 4-byte aligned, as the packets are
};

}  // namespace platform::coremidi
