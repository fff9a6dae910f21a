/*
 * Finds a device, its entity and the entity's two endpoints by unique ids derived from one
 * another, then opens a client with an input and an output port. Outgoing bytes are cut into
 * pieces and sent on the caller's thread; incoming packet lists reach read() on a Core MIDI thread
 * and wait under the mutex until take() empties the queue. A failed step only shows in status(),
 * so check that before using the transport.
 */
#include "CoreMidiTransport.h"

#include <mach/mach_time.h>

#include <algorithm>
#include <utility>

namespace mixertest {

namespace {

constexpr size_t kPiece = 256;
// Room for one packet list of one piece.
constexpr size_t kListBytes = 272;

// The object with the unique id, when it is of the wanted type.
OSStatus find(MIDIUniqueID id, MIDIObjectType wanted, MIDIObjectRef& object) {
  MIDIObjectType type = kMIDIObjectType_Other;
  const OSStatus found = MIDIObjectFindByUniqueID(id, &object, &type);
  if (found != noErr) return found;
  if (type != wanted) return kMIDIWrongEndpointType;
  return noErr;
}

}  // namespace

CoreMidiTransport::CoreMidiTransport(uint32_t locationID, uint32_t modelPosition, uint32_t port) {
  status_ = open(static_cast<MIDIUniqueID>(locationID | ((modelPosition + 1) << 8)), port);
}

CoreMidiTransport::~CoreMidiTransport() {
  // This also disposes the ports made from the client, so input_ and output_ need no call of their
  // own.
  if (client_ != 0) MIDIClientDispose(client_);
}

OSStatus CoreMidiTransport::open(MIDIUniqueID deviceID, uint32_t port) {
  MIDIObjectRef device = 0;
  MIDIObjectRef entity = 0;
  MIDIObjectRef source = 0;
  // With location 0x14200000, position 0 and port 0, the device is 0x14200100, the entity
  // 0x14200110, the source 0x14200111 and the destination 0x14200112.
  const MIDIUniqueID entityID = deviceID | static_cast<MIDIUniqueID>((port + 1) << 4);
  OSStatus status = find(deviceID, kMIDIObjectType_Device, device);
  if (status == noErr) status = find(entityID, kMIDIObjectType_Entity, entity);
  if (status == noErr) status = find(entityID | 1, kMIDIObjectType_Source, source);
  if (status == noErr) status = find(entityID | 2, kMIDIObjectType_Destination, destination_);
  if (status == noErr)
    status = MIDIClientCreate(CFSTR("MIDIClientMain"), nullptr, nullptr, &client_);
  if (status == noErr) {
    status =
        MIDIInputPortCreate(client_, CFSTR("Input port"), &CoreMidiTransport::read, this, &input_);
  }
  if (status == noErr) status = MIDIOutputPortCreate(client_, CFSTR("Output port"), &output_);
  // Deliveries may start during this call, before the constructor returns; read() touches only
  // mutex_ and received_, which are already constructed.
  if (status == noErr) status = MIDIPortConnectSource(input_, source, nullptr);
  return status;
}

bool CoreMidiTransport::send(std::span<const uint8_t> message) {
  alignas(MIDIPacketList) uint8_t space[kListBytes];
  auto* list = reinterpret_cast<MIDIPacketList*>(space);
  // 600 bytes go out as 256, 256 and 88; an empty message sends nothing and returns true.
  for (size_t start = 0; start < message.size(); start += kPiece) {
    const size_t length = std::min(kPiece, message.size() - start);
    MIDIPacketListAdd(list, sizeof space, MIDIPacketListInit(list), mach_absolute_time(), length,
                      message.data() + start);
    if (MIDISend(output_, destination_, list) != noErr) return false;
  }
  return true;
}

std::vector<std::vector<uint8_t>> CoreMidiTransport::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(received_, {});
}

void CoreMidiTransport::read(const MIDIPacketList* list, void* refCon, void*) {
  auto* self = static_cast<CoreMidiTransport*>(refCon);
  std::vector<uint8_t> delivery;
  const MIDIPacket* packet = &list->packet[0];
  for (UInt32 i = 0; i < list->numPackets; ++i) {
    delivery.insert(delivery.end(), packet->data, packet->data + packet->length);
    packet = MIDIPacketNext(packet);
  }
  // The packets are joined before locking, so take() waits only for the push.
  std::lock_guard lock(self->mutex_);
  self->received_.push_back(std::move(delivery));
}

}  // namespace mixertest
