/*
 * Builds packet lists in a buffer the caller owns: init empties the list and returns where the
 * first packet goes, and each add returns the packet to pass to the next add.
 */
#include <CoreMIDI/MIDIServices.h>

#include <cstring>

#include "Packet.h"

using platform::coremidi::kLongestPacket;
using platform::coremidi::kPacketHeader;

MIDIPacket* MIDIPacketListInit(MIDIPacketList* pktlist) {
  pktlist->numPackets = 0;
  return &pktlist->packet[0];
}

MIDIPacket* MIDIPacketListAdd(MIDIPacketList* pktlist, ByteCount listSize, MIDIPacket* curPacket,
                              MIDITimeStamp time, ByteCount nData, const Byte* data) {
  if (pktlist == nullptr || curPacket == nullptr || nData > kLongestPacket) return nullptr;
  if (nData != 0 && data == nullptr) return nullptr;
  // In an empty list curPacket is itself the free place; later it is the last packet written, and
  // the new one goes after it.
  MIDIPacket* packet = pktlist->numPackets == 0 ? curPacket : MIDIPacketNext(curPacket);
  const auto start = reinterpret_cast<uintptr_t>(pktlist);
  const auto end = reinterpret_cast<uintptr_t>(packet) + kPacketHeader + nData;
  // The size counts from the start of the list and includes the packet's header. A packet that
  // does not fit returns null before anything is written, so the list stays as it was.
  if (end < start || end - start > listSize) return nullptr;
  packet->timeStamp = time;
  packet->length = static_cast<UInt16>(nData);
  if (nData != 0) std::memcpy(packet->data, data, nData);
  ++pktlist->numPackets;
  return packet;
}
