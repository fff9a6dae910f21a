#pragma once
// What the simulated computer's tests share: a temporary root, the virtual
// clock, a device side that records what it is sent, and a Core MIDI client
// that records what a source delivers.

#include <CoreMIDI/CoreMIDI.h>
#include <PlatformClock/PlatformClock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "CFTestSupport.h"
#include "TemporaryRoot.h"
#include "sim/MachineFile.h"
#include "sim/MidiDeviceSide.h"
#include "sim/SimulatedComputer.h"

namespace simtest {

using Bytes = std::vector<uint8_t>;

class RecordingSide : public sim::MidiDeviceSide {
 public:
  void connect(ToHost toHost) override {
    std::lock_guard lock(lock_);
    m_toHost = std::move(toHost);
  }
  void fromHost(std::span<const uint8_t> bytes) override {
    std::lock_guard lock(lock_);
    m_pieces.emplace_back(bytes.begin(), bytes.end());
  }
  std::vector<Bytes> pieces() {
    std::lock_guard lock(lock_);
    return m_pieces;
  }
  bool answer(const Bytes& bytes) {
    std::lock_guard lock(lock_);
    if (!m_toHost) return false;
    m_toHost(bytes);
    return true;
  }

 private:
  std::mutex lock_;
  ToHost m_toHost;
  std::vector<Bytes> m_pieces;
};

// A client with an input port on one source and an output port.
class MidiClient {
 public:
  MidiClient() {
    MIDIClientCreate(CFSTR("test"), nullptr, nullptr, &m_client);
    MIDIInputPortCreate(m_client, CFSTR("in"), &MidiClient::read, this, &m_input);
    MIDIOutputPortCreate(m_client, CFSTR("out"), &m_output);
  }
  ~MidiClient() { MIDIClientDispose(m_client); }

  OSStatus listen(MIDIUniqueID sourceID) {
    MIDIObjectRef source = 0;
    const OSStatus found = MIDIObjectFindByUniqueID(sourceID, &source, nullptr);
    return found != noErr ? found : MIDIPortConnectSource(m_input, source, nullptr);
  }
  OSStatus send(MIDIUniqueID destinationID, const Bytes& bytes) {
    MIDIObjectRef destination = 0;
    const OSStatus found = MIDIObjectFindByUniqueID(destinationID, &destination, nullptr);
    if (found != noErr) return found;
    std::vector<uint32_t> words(bytes.size() / 4 + 16);
    auto* list = reinterpret_cast<MIDIPacketList*>(words.data());
    MIDIPacketListAdd(list, words.size() * 4, MIDIPacketListInit(list), 0, bytes.size(),
                      bytes.data());
    return MIDISend(m_output, destination, list);
  }
  // What each read callback was given: the packets of one list.
  std::vector<std::vector<Bytes>> lists() {
    std::lock_guard lock(lock_);
    return m_lists;
  }

 private:
  static void read(const MIDIPacketList* list, void* refCon, void*) {
    auto* self = static_cast<MidiClient*>(refCon);
    std::vector<Bytes> packets;
    const MIDIPacket* packet = &list->packet[0];
    for (UInt32 i = 0; i < list->numPackets; ++i) {
      packets.emplace_back(packet->data, packet->data + packet->length);
      packet = MIDIPacketNext(packet);
    }
    std::lock_guard lock(self->lock_);
    self->m_lists.push_back(std::move(packets));
  }

  MIDIClientRef m_client = 0;
  MIDIPortRef m_input = 0;
  MIDIPortRef m_output = 0;
  std::mutex lock_;
  std::vector<std::vector<Bytes>> m_lists;
};

struct VirtualTimeAndRoot : testing::Test {
  TemporaryRoot root;
  void SetUp() override { platform::clock::useVirtualClock(); }
  void TearDown() override { platform::clock::useRealClock(); }

  static sim::Machine machine(const std::string& json) {
    sim::Machine parsed;
    std::string error;
    EXPECT_TRUE(sim::MachineFile::parse(json, parsed, error)) << error;
    return parsed;
  }
  static std::unique_ptr<sim::SimulatedComputer> start(const std::string& json) {
    std::string error;
    auto computer = sim::SimulatedComputer::start(machine(json), error);
    EXPECT_NE(computer, nullptr) << error;
    return computer;
  }
  // Lets the receive threads run until they wait again.
  static void settle() { platform::clock::advance(0); }
};

inline SInt32 integerProperty(MIDIObjectRef object, CFStringRef key) {
  SInt32 value = -1;
  EXPECT_EQ(MIDIObjectGetIntegerProperty(object, key, &value), noErr);
  return value;
}

inline std::string stringProperty(MIDIObjectRef object, CFStringRef key) {
  CFStringRef value = nullptr;
  if (MIDIObjectGetStringProperty(object, key, &value) != noErr) return "(none)";
  std::string text = utf8(value);
  CFRelease(value);
  return text;
}

inline MIDIObjectRef findID(MIDIUniqueID id, MIDIObjectType* type = nullptr) {
  MIDIObjectRef object = 0;
  MIDIObjectFindByUniqueID(id, &object, type);
  return object;
}

}  // namespace simtest
