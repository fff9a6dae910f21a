/*
 * Gives a test a simulated computer under a virtual clock, and both ends of a MIDI connection to
 * watch. The fixture parses a machine from JSON and starts a computer from it; MidiClient then
 * reaches sources and destinations by unique ID, while RecordingSide plays the device end. Both
 * recorders copy what arrives under a lock and hand out copies, because deliveries can come on
 * other threads. A test listens first, then causes traffic, then calls settle() before it reads
 * the lists.
 */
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

// Keeps each fromHost call as a piece of its own, so a test can see how a message was split and
// not only its bytes.
class RecordingSide : public sim::MidiDeviceSide {
 public:
  void connect(ToHost toHost) override {
    std::lock_guard lock(lock_);
    toHost_ = std::move(toHost);
  }
  void fromHost(std::span<const uint8_t> bytes) override {
    std::lock_guard lock(lock_);
    pieces_.emplace_back(bytes.begin(), bytes.end());
  }
  std::vector<Bytes> pieces() {
    std::lock_guard lock(lock_);
    return pieces_;
  }
  // Returns false until connect has supplied a handler. The handler runs with the lock held and
  // must not call back into this object, since std::mutex is not recursive.
  bool answer(const Bytes& bytes) {
    std::lock_guard lock(lock_);
    if (!toHost_) return false;
    toHost_(bytes);
    return true;
  }

 private:
  std::mutex lock_;
  ToHost toHost_;
  std::vector<Bytes> pieces_;
};

// A client with an input port on one source and an output port.
class MidiClient {
 public:
  MidiClient() {
    MIDIClientCreate(CFSTR("test"), nullptr, nullptr, &client_);
    MIDIInputPortCreate(client_, CFSTR("in"), &MidiClient::read, this, &input_);
    MIDIOutputPortCreate(client_, CFSTR("out"), &output_);
  }
  ~MidiClient() { MIDIClientDispose(client_); }

  OSStatus listen(MIDIUniqueID sourceID) {
    MIDIObjectRef source = 0;
    const OSStatus found = MIDIObjectFindByUniqueID(sourceID, &source, nullptr);
    return found != noErr ? found : MIDIPortConnectSource(input_, source, nullptr);
  }
  OSStatus send(MIDIUniqueID destinationID, const Bytes& bytes) {
    MIDIObjectRef destination = 0;
    const OSStatus found = MIDIObjectFindByUniqueID(destinationID, &destination, nullptr);
    if (found != noErr) return found;
    // Whole words keep the list aligned. The division rounds down, and the 16 extra words cover
    // the remainder and the headers: 8 bytes of message get 18 words, or 72 bytes.
    std::vector<uint32_t> words(bytes.size() / 4 + 16);
    auto* list = reinterpret_cast<MIDIPacketList*>(words.data());
    MIDIPacketListAdd(list, words.size() * 4, MIDIPacketListInit(list), 0, bytes.size(),
                      bytes.data());
    return MIDISend(output_, destination, list);
  }
  // What each read callback was given: the packets of one list.
  std::vector<std::vector<Bytes>> lists() {
    std::lock_guard lock(lock_);
    return lists_;
  }

 private:
  // Runs as a C callback, so the object comes back through the refCon given to the port. The bytes
  // are copied because the list is valid only during the call.
  static void read(const MIDIPacketList* list, void* refCon, void*) {
    auto* self = static_cast<MidiClient*>(refCon);
    std::vector<Bytes> packets;
    const MIDIPacket* packet = &list->packet[0];
    for (UInt32 i = 0; i < list->numPackets; ++i) {
      packets.emplace_back(packet->data, packet->data + packet->length);
      // Packets vary in length, so the next one can't be reached by indexing.
      packet = MIDIPacketNext(packet);
    }
    std::lock_guard lock(self->lock_);
    self->lists_.push_back(std::move(packets));
  }

  MIDIClientRef client_ = 0;
  MIDIPortRef input_ = 0;
  MIDIPortRef output_ = 0;
  std::mutex lock_;
  std::vector<std::vector<Bytes>> lists_;
};

// A computer held by a test body is destroyed before TearDown brings back the real clock.
struct VirtualTimeAndRoot : testing::Test {
  TemporaryRoot root;
  void SetUp() override { platform::clock::useVirtualClock(); }
  void TearDown() override { platform::clock::useRealClock(); }

  // A refused text fails the test but does not stop it; the machine returned is then a default
  // one.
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

// Gives 0 for an ID that no object has, which the tests use to check that something is gone.
inline MIDIObjectRef findID(MIDIUniqueID id, MIDIObjectType* type = nullptr) {
  MIDIObjectRef object = 0;
  MIDIObjectFindByUniqueID(id, &object, type);
  return object;
}

}  // namespace simtest
