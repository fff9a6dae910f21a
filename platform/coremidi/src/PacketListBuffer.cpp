/*
 * Lays packets out as a MIDIPacketList in one block of storage, reads them back out of a list, and
 * splits one delivery into lists that keep to the shaping's size limits. Shaping first cuts
 * packets that are too long, then fills lists in order, so no byte moves ahead of another. The
 * coalescing window plays no part here.
 */
#include "PacketListBuffer.h"

#include <algorithm>
#include <cstddef>

namespace platform::coremidi {

namespace {

size_t roundUp4(size_t n) {
  return (n + 3) & ~size_t{3};
}

// maxBytes must not be zero, or the inner loop would never advance. Pieces keep their packet's
// time stamp; 7 bytes cut at 3 become 3, 3 and 1.
std::vector<Packet> cutPackets(const std::vector<Packet>& packets, size_t maxBytes) {
  std::vector<Packet> cut;
  for (const Packet& packet : packets) {
    // The loop below yields nothing for an empty packet, so it is copied here instead of
    // vanishing.
    if (packet.bytes.empty()) {
      cut.push_back(packet);
      continue;
    }
    for (size_t at = 0; at < packet.bytes.size(); at += maxBytes) {
      const size_t n = std::min(maxBytes, packet.bytes.size() - at);
      cut.push_back({packet.timeStamp,
                     {packet.bytes.begin() + static_cast<ptrdiff_t>(at),
                      packet.bytes.begin() + static_cast<ptrdiff_t>(at + n)}});
    }
  }
  return cut;
}

}  // namespace

PacketListBuffer::PacketListBuffer(const std::vector<Packet>& packets) {
  size_t size = offsetof(MIDIPacketList, packet);
  // Rounding comes before each header, as packets start on 4-byte boundaries: 9 and 2 data bytes
  // take 4 + 10 + 9 = 23, rounded to 24, then 24 + 10 + 2 = 36.
  for (const Packet& packet : packets) size = roundUp4(size) + kPacketHeader + packet.bytes.size();
  size = std::max(size, sizeof(MIDIPacketList));
  words_.assign(roundUp4(size) / 4, 0);
  auto* list = reinterpret_cast<MIDIPacketList*>(words_.data());
  MIDIPacket* at = MIDIPacketListInit(list);
  for (const Packet& packet : packets) {
    at = MIDIPacketListAdd(list, words_.size() * 4, at, packet.timeStamp, packet.bytes.size(),
                           packet.bytes.data());
  }
}

std::vector<Packet> PacketListBuffer::packetsOf(const MIDIPacketList& list) {
  std::vector<Packet> packets;
  const MIDIPacket* packet = &list.packet[0];
  for (UInt32 i = 0; i < list.numPackets; ++i) {
    packets.push_back({packet->timeStamp, {packet->data, packet->data + packet->length}});
    packet = MIDIPacketNext(packet);
  }
  return packets;
}

std::vector<PacketListBuffer> PacketListBuffer::shape(const std::vector<Packet>& packets,
                                                      const ReceiveShaping& shaping) {
  // A packet longer than a list may hold, or than a packet's length field
  // counts, is cut as well.
  size_t packetLimit = kLongestPacket;
  if (shaping.maxPacketBytes != 0) packetLimit = std::min(packetLimit, shaping.maxPacketBytes);
  if (shaping.maxListBytes != 0) packetLimit = std::min(packetLimit, shaping.maxListBytes);
  const std::vector<Packet> cut = cutPackets(packets, packetLimit);
  std::vector<PacketListBuffer> lists;
  if (shaping.maxListBytes == 0) {
    lists.emplace_back(cut);
    return lists;
  }
  std::vector<Packet> pending;
  size_t pendingBytes = 0;
  for (const Packet& packet : cut) {
    // The limit counts data bytes, not headers: at 64, a list takes 21 packets of 3, 63 bytes.
    if (!pending.empty() && pendingBytes + packet.bytes.size() > shaping.maxListBytes) {
      lists.emplace_back(pending);
      pending.clear();
      pendingBytes = 0;
    }
    pendingBytes += packet.bytes.size();
    pending.push_back(packet);
  }
  if (!pending.empty()) lists.emplace_back(pending);
  return lists;
}

}  // namespace platform::coremidi
