// What clients of the MIDI server rely on: deliveries in order whatever the
// fragmentation and coalescing, unique ids and properties, sends reaching the
// driver, and disposal that waits for a read callback in progress.

#include <CoreMIDI/CoreMIDI.h>
#include <PlatformClock/PlatformClock.h>
#include <PlatformClockTesting/VirtualTrace.h>
#include <PlatformCoreMIDI/MidiDriver.h>
#include <PlatformCoreMIDI/ReceiveShaping.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CFTestSupport.h"

namespace clk = platform::clock;
namespace cm = platform::coremidi;

namespace {

// One millisecond in nanoseconds, the unit of the virtual clock and the coalescing window.
constexpr uint64_t kMs = 1'000'000;
// The four ids must differ, as the server refuses an id another object holds. They come to
// 0x14100100, 0x14100110, 0x14100111 and 0x14100112.
constexpr MIDIUniqueID kDeviceID = 0x14100100;
constexpr MIDIUniqueID kEntityID = kDeviceID | 0x10;
constexpr MIDIUniqueID kSourceID = kEntityID | 1;
constexpr MIDIUniqueID kDestinationID = kEntityID | 2;

using Bytes = std::vector<Byte>;

// A driver that records what is sent to its destinations.
class RecordingDriver : public cm::MidiDriver {
 public:
  // Must hold a function before anything is sent, since calling an empty std::function throws;
  // SetUp installs one that does nothing.
  std::function<void(MIDIEndpointRef, const MIDIPacketList&)> onSend;
  void send(MIDIEndpointRef destination, const MIDIPacketList& list) override {
    onSend(destination, list);
  }
};

// Joins the data of all packets, so a comparison sees where lists end but not where packets do.
std::vector<Byte> bytesOf(const MIDIPacketList& list) {
  Bytes bytes;
  const MIDIPacket* packet = &list.packet[0];
  for (UInt32 i = 0; i < list.numPackets; ++i) {
    bytes.insert(bytes.end(), packet->data, packet->data + packet->length);
    packet = MIDIPacketNext(packet);
  }
  return bytes;
}

// Builds a packet list of one packet per piece.
class ListOf {
 public:
  ListOf(std::initializer_list<Bytes> pieces) {
    size_t size = 4;
    for (const Bytes& piece : pieces) size += 12 + piece.size();
    // The division rounds down, so the extra word keeps the storage from falling short of size:
    // pieces of 3 and 2 bytes count 4 + 15 + 14 = 33 and get 9 words, 36 bytes.
    words_.assign(size / 4 + 1, 0);
    MIDIPacket* packet = MIDIPacketListInit(list());
    for (const Bytes& piece : pieces) {
      packet = MIDIPacketListAdd(list(), words_.size() * 4, packet, 0, piece.size(), piece.data());
    }
  }
  MIDIPacketList* list() { return reinterpret_cast<MIDIPacketList*>(words_.data()); }

 private:
  std::vector<uint32_t> words_;
};

// Each test starts with one device in the setup, holding one entity with a source and a
// destination, and one client whose input port is connected to that source. Time is virtual: a
// test hands packets to the source, then moves the clock so that the receive thread can call read,
// which records each list.
struct CoreMidiContract : testing::Test {
  RecordingDriver driver;
  MIDIDeviceRef device = 0;
  MIDIEntityRef entity = 0;
  MIDIEndpointRef source = 0;
  MIDIEndpointRef destination = 0;
  MIDIClientRef client = 0;
  MIDIPortRef input = 0;

  // Guards lists, which the receive thread writes and the test thread reads.
  std::mutex mutex;
  std::vector<Bytes> lists;  // what the read callback was given, list by list
  // Called without the lock, so a test sets it before its first delivery.
  std::function<void()> duringRead;

  void SetUp() override {
    clk::useVirtualClock();
    // The shaping is process-wide, so it is reset here and in TearDown, or one test's limits would
    // reach the next.
    cm::setReceiveShaping({});
    driver.onSend = [](MIDIEndpointRef, const MIDIPacketList&) {};
    ASSERT_EQ(MIDIDeviceCreate(&driver, CFSTR("QK20"), CFSTR("Velmor"), CFSTR("QK20"), &device),
              noErr);
    ASSERT_EQ(MIDIDeviceAddEntity(device, CFSTR("Port 1"), false, 1, 1, &entity), noErr);
    source = MIDIEntityGetSource(entity, 0);
    destination = MIDIEntityGetDestination(entity, 0);
    // The ids are set while the device is still outside the setup, so it appears there with its
    // final ids.
    ASSERT_EQ(MIDIObjectSetIntegerProperty(device, kMIDIPropertyUniqueID, kDeviceID), noErr);
    ASSERT_EQ(MIDIObjectSetIntegerProperty(entity, kMIDIPropertyUniqueID, kEntityID), noErr);
    ASSERT_EQ(MIDIObjectSetIntegerProperty(source, kMIDIPropertyUniqueID, kSourceID), noErr);
    ASSERT_EQ(MIDIObjectSetIntegerProperty(destination, kMIDIPropertyUniqueID, kDestinationID),
              noErr);
    ASSERT_EQ(MIDISetupAddDevice(device), noErr);
    ASSERT_EQ(MIDIClientCreate(CFSTR("test"), nullptr, nullptr, &client), noErr);
    ASSERT_EQ(MIDIInputPortCreate(client, CFSTR("in"), &CoreMidiContract::read, this, &input),
              noErr);
    // The value is only a marker: read expects it back, which shows that the connection's own
    // pointer arrives beside the port's.
    ASSERT_EQ(MIDIPortConnectSource(input, source, reinterpret_cast<void*>(0x5C)), noErr);
  }

  void TearDown() override {
    // Results are ignored because some tests have already disposed the client or removed the
    // device. The client goes first: its disposal waits for a read callback in progress, which
    // uses this fixture.
    MIDIClientDispose(client);
    MIDISetupRemoveDevice(device);
    cm::setReceiveShaping({});
    clk::useRealClock();
  }

  static void read(const MIDIPacketList* list, void* refCon, void* connRefCon) {
    auto* self = static_cast<CoreMidiContract*>(refCon);
    EXPECT_EQ(connRefCon, reinterpret_cast<void*>(0x5C));
    {
      // The lock covers only the recording. duringRead may sleep or dispose the port, and must not
      // keep received() waiting meanwhile.
      std::lock_guard lock(self->mutex);
      self->lists.push_back(bytesOf(*list));
    }
    if (self->duringRead) self->duringRead();
  }

  // Lets the receive thread run until it waits again.
  void settle() { clk::advance(0); }

  std::vector<Bytes> received() {
    std::lock_guard lock(mutex);
    return lists;
  }
  // Drops the list boundaries, for tests where the shaping decides how the bytes are divided.
  Bytes receivedBytes() {
    Bytes all;
    for (const Bytes& list : received()) all.insert(all.end(), list.begin(), list.end());
    return all;
  }
};

// Passing the number of bytes sent so far as start makes each byte its position in the stream
// modulo 128, so lost or swapped bytes show. counting(3, 126) gives 126, 127, 0.
Bytes counting(size_t n, size_t start) {
  Bytes bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<Byte>((start + i) & 0x7F);
  return bytes;
}

TEST_F(CoreMidiContract, DeliveriesArriveInOrderOneListEach) {
  Bytes sent;
  std::vector<Bytes> expected;
  for (size_t i = 0; i < 50; ++i) {
    // Lengths run 1, 38, 75 and so on; the eighth and ninth, 260 and 297, are longer than the 256
    // data bytes a MIDIPacket declares.
    const Bytes piece = counting(1 + (i * 37) % 300, sent.size());
    ListOf list{piece};
    ASSERT_EQ(MIDIReceived(source, list.list()), noErr);
    sent.insert(sent.end(), piece.begin(), piece.end());
    expected.push_back(piece);
  }
  settle();
  EXPECT_EQ(received(), expected);
}

struct ShapingCase {
  const char* name;
  cm::ReceiveShaping shaping;
};

class CoreMidiShaping : public CoreMidiContract, public testing::WithParamInterface<ShapingCase> {};

// Whatever the shaping, the joined bytes must equal what was sent. The list limit is checked
// against data bytes, the same measure the shaping uses.
TEST_P(CoreMidiShaping, BytesKeepTheirOrderAndListsTheirLimits) {
  const cm::ReceiveShaping shaping = GetParam().shaping;
  cm::setReceiveShaping(shaping);
  Bytes sent;
  for (size_t i = 0; i < 12; ++i) {
    // The first pieces grow from 1 to 584 bytes. With the 9-byte second pieces the twelve
    // deliveries total 3618 bytes, so a 2048-byte limit has to split them even when they are
    // coalesced.
    const Bytes first = counting(1 + (i * 53) % 700, sent.size());
    const Bytes second = counting(9, sent.size() + first.size());
    ListOf list{first, second};
    ASSERT_EQ(MIDIReceived(source, list.list()), noErr);
    sent.insert(sent.end(), first.begin(), first.end());
    sent.insert(sent.end(), second.begin(), second.end());
  }
  // The clock has not moved during the sends, so a single window covers all twelve deliveries.
  // Without coalescing this advances by 0, as settle does.
  clk::advance(shaping.coalesceWindowNanos);
  EXPECT_EQ(receivedBytes(), sent);
  for (const Bytes& list : received()) {
    if (shaping.maxListBytes != 0) {
      EXPECT_LE(list.size(), shaping.maxListBytes);
    }
  }
  // One list can be expected only when no list limit may divide the coalesced delivery.
  if (shaping.coalesceWindowNanos != 0 && shaping.maxListBytes == 0) {
    EXPECT_EQ(received().size(), 1u);
  }
}

// The three values are the packet limit, the list limit and the window, and zero turns each off.
// In the last case every byte ends up in a list of its own.
INSTANTIATE_TEST_SUITE_P(Shapes, CoreMidiShaping,
                         testing::Values(ShapingCase{"AsSent", {}},
                                         ShapingCase{"OneBytePackets", {1, 0, 0}},
                                         ShapingCase{"SevenBytePackets", {7, 0, 0}},
                                         ShapingCase{"ListsOf100", {0, 100, 0}},
                                         ShapingCase{"PacketsOf3InListsOf64", {3, 64, 0}},
                                         ShapingCase{"Coalesced", {0, 0, 5 * kMs}},
                                         ShapingCase{"CoalescedInListsOf2048", {0, 2048, 5 * kMs}},
                                         ShapingCase{"CoalescedOneByteLists", {0, 1, 1 * kMs}}),
                         [](const testing::TestParamInfo<ShapingCase>& info) {
                           // The name becomes part of the test's name, where gtest allows only
                           // letters, digits and underscores and no duplicates.
                           return info.param.name;
                         });

TEST_F(CoreMidiContract, CoalescingJoinsOnlyWhatCameWithinTheWindow) {
  cm::setReceiveShaping({0, 0, 5 * kMs});
  for (Byte b : {Byte{1}, Byte{2}}) {
    ListOf list{Bytes{b}};
    MIDIReceived(source, list.list());
  }
  // One millisecond short of the window nothing may have arrived; the next advance reaches exactly
  // 5 ms and both bytes come as one list.
  clk::advance(4 * kMs);
  EXPECT_TRUE(received().empty());
  clk::advance(1 * kMs);
  EXPECT_EQ(received(), (std::vector<Bytes>{{1, 2}}));

  clk::advance(10 * kMs);
  // The first list is already out, so this byte opens a new window. The next follows 2 ms later,
  // inside the 5 ms, and joins it rather than the earlier list.
  ListOf late{Bytes{3}};
  MIDIReceived(source, late.list());
  clk::advance(2 * kMs);
  ListOf later{Bytes{4}};
  MIDIReceived(source, later.list());
  clk::advance(10 * kMs);
  EXPECT_EQ(received(), (std::vector<Bytes>{{1, 2}, {3, 4}}));
}

TEST_F(CoreMidiContract, EveryConnectedPortReceivesItsOwnCopy) {
  MIDIClientRef other = 0;
  MIDIPortRef otherPort = 0;
  ASSERT_EQ(MIDIClientCreate(CFSTR("other"), nullptr, nullptr, &other), noErr);
  std::vector<Bytes> otherLists;
  std::mutex otherMutex;
  // The callback is a captureless lambda, as a C function pointer requires, so it reaches the list
  // and its mutex through refCon.
  struct Sink {
    std::vector<Bytes>* lists;
    std::mutex* mutex;
  } sink{&otherLists, &otherMutex};
  ASSERT_EQ(MIDIInputPortCreate(
                other, CFSTR("in"),
                [](const MIDIPacketList* list, void* refCon, void*) {
                  auto* s = static_cast<Sink*>(refCon);
                  std::lock_guard lock(*s->mutex);
                  s->lists->push_back(bytesOf(*list));
                },
                &sink, &otherPort),
            noErr);
  ASSERT_EQ(MIDIPortConnectSource(otherPort, source, nullptr), noErr);
  ListOf list{Bytes{0xF0, 0x7D, 0xF7}};
  MIDIReceived(source, list.list());
  settle();
  EXPECT_EQ(received(), (std::vector<Bytes>{{0xF0, 0x7D, 0xF7}}));
  {
    std::lock_guard lock(otherMutex);
    EXPECT_EQ(otherLists, (std::vector<Bytes>{{0xF0, 0x7D, 0xF7}}));
  }
  // Disposed before the locals go out of scope, because the callback writes to them through sink.
  MIDIClientDispose(other);
}

TEST_F(CoreMidiContract, PropertiesReadBackWithTheirTypes) {
  ASSERT_EQ(MIDIObjectSetIntegerProperty(device, CFSTR("BulkPorts"), 2), noErr);
  ASSERT_EQ(MIDIObjectSetStringProperty(device, CFSTR("SerialNumber"), CFSTR("QK20-0001")), noErr);
  SInt32 value = 0;
  EXPECT_EQ(MIDIObjectGetIntegerProperty(device, CFSTR("BulkPorts"), &value), noErr);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(MIDIObjectGetIntegerProperty(entity, kMIDIPropertyUniqueID, &value), noErr);
  EXPECT_EQ(value, kEntityID);
  CFStringRef text = nullptr;
  ASSERT_EQ(MIDIObjectGetStringProperty(device, kMIDIPropertyModel, &text), noErr);
  EXPECT_EQ(utf8(text), "QK20");
  // The getter hands over a reference that the caller has to release.
  CFRelease(text);
  ASSERT_EQ(MIDIObjectGetStringProperty(device, CFSTR("SerialNumber"), &text), noErr);
  EXPECT_EQ(utf8(text), "QK20-0001");
  CFRelease(text);

  // Three failures are told apart: a property never set, a property of the other type, and an
  // object that does not exist.
  EXPECT_EQ(MIDIObjectGetIntegerProperty(device, CFSTR("USBLocationID"), &value),
            kMIDIUnknownProperty);
  EXPECT_EQ(MIDIObjectGetIntegerProperty(device, CFSTR("SerialNumber"), &value),
            kMIDIWrongPropertyType);
  EXPECT_EQ(MIDIObjectGetStringProperty(device, CFSTR("BulkPorts"), &text), kMIDIWrongPropertyType);
  EXPECT_EQ(MIDIObjectGetIntegerProperty(0xDEAD, CFSTR("BulkPorts"), &value), kMIDIObjectNotFound);
}

TEST_F(CoreMidiContract, UniqueIDsFindEachObjectWithItsType) {
  struct Case {
    MIDIUniqueID id;
    MIDIObjectRef object;
    MIDIObjectType type;
  };
  for (const Case& c : {Case{kDeviceID, device, kMIDIObjectType_Device},
                        Case{kEntityID, entity, kMIDIObjectType_Entity},
                        Case{kSourceID, source, kMIDIObjectType_Source},
                        Case{kDestinationID, destination, kMIDIObjectType_Destination}}) {
    // Both start with values no case expects, so a call that wrote nothing could not pass.
    MIDIObjectRef found = 0;
    MIDIObjectType type = kMIDIObjectType_Other;
    EXPECT_EQ(MIDIObjectFindByUniqueID(c.id, &found, &type), noErr);
    EXPECT_EQ(found, c.object);
    EXPECT_EQ(type, c.type);
  }
}

TEST_F(CoreMidiContract, AMissingUniqueIDIsNotFound) {
  // Starting from values other than the expected ones proves that a failed search still clears
  // both results. The last call shows that the type pointer may be null.
  MIDIObjectRef found = 1;
  MIDIObjectType type = kMIDIObjectType_Device;
  EXPECT_EQ(MIDIObjectFindByUniqueID(kDeviceID | 0x30, &found, &type), kMIDIObjectNotFound);
  EXPECT_EQ(found, 0u);
  EXPECT_EQ(type, kMIDIObjectType_Other);
  EXPECT_EQ(MIDIObjectFindByUniqueID(kDeviceID | 0x30, &found, nullptr), kMIDIObjectNotFound);
}

TEST_F(CoreMidiContract, ADeviceIsFoundOnlyWhileInTheSetup) {
  MIDIDeviceRef later = 0;
  ASSERT_EQ(MIDIDeviceCreate(&driver, CFSTR("later"), nullptr, nullptr, &later), noErr);
  ASSERT_EQ(MIDIObjectSetIntegerProperty(later, kMIDIPropertyUniqueID, 0x200), noErr);
  MIDIObjectRef found = 0;
  // Creating a device and giving it an id is not enough: the search answers only for objects in
  // the setup.
  EXPECT_EQ(MIDIObjectFindByUniqueID(0x200, &found, nullptr), kMIDIObjectNotFound);
  ASSERT_EQ(MIDISetupAddDevice(later), noErr);
  EXPECT_EQ(MIDIObjectFindByUniqueID(0x200, &found, nullptr), noErr);
  EXPECT_EQ(MIDIGetNumberOfDevices(), 2u);
  // Devices are listed in the order they were added, so the fixture's device keeps index 0.
  EXPECT_EQ(MIDIGetDevice(1), later);
  ASSERT_EQ(MIDISetupRemoveDevice(later), noErr);
  EXPECT_EQ(MIDIObjectFindByUniqueID(0x200, &found, nullptr), kMIDIObjectNotFound);
  EXPECT_EQ(MIDIGetNumberOfDevices(), 1u);
}

TEST_F(CoreMidiContract, AUniqueIDHeldByAnotherObjectIsRefused) {
  EXPECT_EQ(MIDIObjectSetIntegerProperty(entity, kMIDIPropertyUniqueID, kDeviceID),
            kMIDIIDNotUnique);
  SInt32 value = 0;
  // The refused change must leave the entity's earlier id in place.
  MIDIObjectGetIntegerProperty(entity, kMIDIPropertyUniqueID, &value);
  EXPECT_EQ(value, kEntityID);
}

// The driver is called within MIDISend on the same thread, which is why sends needs no lock and
// can be read as soon as the call returns.
TEST_F(CoreMidiContract, SendsReachTheDriverOnTheCallersThread) {
  MIDIPortRef output = 0;
  ASSERT_EQ(MIDIOutputPortCreate(client, CFSTR("out"), &output), noErr);
  std::vector<std::pair<MIDIEndpointRef, Bytes>> sends;
  const std::thread::id caller = std::this_thread::get_id();
  driver.onSend = [&](MIDIEndpointRef to, const MIDIPacketList& list) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    sends.emplace_back(to, bytesOf(list));
  };
  ListOf list{Bytes{0xF0, 0x7D, 0x10}, Bytes{0x3E, 0xF7}};
  EXPECT_EQ(MIDISend(output, destination, list.list()), noErr);
  // An ASSERT, since the lines below index the first element.
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(sends[0].first, destination);
  EXPECT_EQ(sends[0].second, (Bytes{0xF0, 0x7D, 0x10, 0x3E, 0xF7}));

  // Each wrong argument has its own error: a source as the destination, an input port as the
  // sender, and an endpoint whose device has left the setup. The final count shows that none of
  // them reached the driver.
  EXPECT_EQ(MIDISend(output, source, list.list()), kMIDIWrongEndpointType);
  EXPECT_EQ(MIDISend(input, destination, list.list()), kMIDIInvalidPort);
  MIDISetupRemoveDevice(device);
  EXPECT_EQ(MIDISend(output, destination, list.list()), kMIDIUnknownEndpoint);
  EXPECT_EQ(sends.size(), 1u);
}

// The trace gives each event its virtual time. Were removal not to wait, its line would read 0
// rather than 3000000 and would stand before the end of the send.
TEST_F(CoreMidiContract, RemovingADeviceWaitsForASendInProgress) {
  MIDIPortRef output = 0;
  ASSERT_EQ(MIDIOutputPortCreate(client, CFSTR("out"), &output), noErr);
  clk::testing::VirtualTrace trace;
  driver.onSend = [&](MIDIEndpointRef, const MIDIPacketList&) {
    trace.add("send begins");
    clk::sleepFor(3 * kMs);
    trace.add("send ends");
  };
  std::thread sender([&] {
    ListOf list{Bytes{0xF8}};
    MIDISend(output, destination, list.list());
  });
  // The send has to be under way before the remover starts; otherwise removal could win and the
  // send would be refused.
  ASSERT_TRUE(clk::waitForThread(sender.get_id()));
  std::thread remover([&] {
    MIDISetupRemoveDevice(device);
    trace.add("removed");
  });
  ASSERT_TRUE(clk::waitForThread(remover.get_id()));
  clk::advance(3 * kMs);
  remover.join();
  sender.join();
  EXPECT_EQ(trace.lines(),
            (std::vector<std::string>{"0 send begins", "3000000 send ends", "3000000 removed"}));
}

TEST_F(CoreMidiContract, UnpluggingDropsTheConnections) {
  MIDISetupRemoveDevice(device);
  ListOf list{Bytes{1}};
  EXPECT_EQ(MIDIReceived(source, list.list()), kMIDIUnknownEndpoint);
  EXPECT_EQ(MIDIPortConnectSource(input, source, nullptr), kMIDIUnknownEndpoint);
  // Gives the receive thread its chance to run, without which finding nothing received would prove
  // little.
  settle();
  EXPECT_TRUE(received().empty());
}

// Three deliveries are made, but the first callback is still asleep when the port is disposed.
// Disposal returns when that callback ends, and the other two are dropped.
TEST_F(CoreMidiContract, DisposingAPortWaitsForItsReadCallbackAndEndsDelivery) {
  clk::testing::VirtualTrace trace;
  duringRead = [&] {
    trace.add("read begins");
    clk::sleepFor(2 * kMs);
    trace.add("read ends");
  };
  for (Byte b : {Byte{1}, Byte{2}, Byte{3}}) {
    ListOf list{Bytes{b}};
    MIDIReceived(source, list.list());
  }
  settle();  // the first callback sleeps
  std::thread disposer([&] {
    EXPECT_EQ(MIDIPortDispose(input), noErr);
    trace.add("disposed");
  });
  ASSERT_TRUE(clk::waitForThread(disposer.get_id()));
  // Runs well past the 2 ms sleep, so a delivery wrongly kept would have time to show up in the
  // lists.
  clk::advance(10 * kMs);
  disposer.join();
  EXPECT_EQ(trace.lines(),
            (std::vector<std::string>{"0 read begins", "2000000 read ends", "2000000 disposed"}));
  EXPECT_EQ(received(), (std::vector<Bytes>{{1}}));
}

// Disposal normally waits for the callback in progress, but here that callback is the caller, and
// waiting would never end. The call must return at once, and the second delivery must still be
// dropped.
TEST_F(CoreMidiContract, APortMayBeDisposedFromItsOwnReadCallback) {
  duringRead = [&] { EXPECT_EQ(MIDIPortDispose(input), noErr); };
  for (Byte b : {Byte{1}, Byte{2}}) {
    ListOf list{Bytes{b}};
    MIDIReceived(source, list.list());
  }
  settle();
  EXPECT_EQ(received(), (std::vector<Bytes>{{1}}));
}

// As with a port, disposal ends at the moment the callback does, here at 1 ms.
TEST_F(CoreMidiContract, DisposingTheClientWaitsForAReadCallbackInProgress) {
  clk::testing::VirtualTrace trace;
  duringRead = [&] {
    trace.add("read begins");
    clk::sleepFor(1 * kMs);
    trace.add("read ends");
  };
  ListOf list{Bytes{1}};
  MIDIReceived(source, list.list());
  settle();
  std::thread disposer([&] {
    EXPECT_EQ(MIDIClientDispose(client), noErr);
    trace.add("disposed");
  });
  ASSERT_TRUE(clk::waitForThread(disposer.get_id()));
  clk::advance(1 * kMs);
  disposer.join();
  EXPECT_EQ(trace.lines(),
            (std::vector<std::string>{"0 read begins", "1000000 read ends", "1000000 disposed"}));
  // The client's ports go with it, so the port is reported invalid before the source matters.
  EXPECT_EQ(MIDIPortConnectSource(input, source, nullptr), kMIDIInvalidPort);
}

TEST_F(CoreMidiContract, TheClientMayBeDisposedFromItsOwnReadCallback) {
  // Atomic because the receive thread sets it and the test thread reads it.
  std::atomic<bool> disposed{false};
  duringRead = [&] {
    EXPECT_EQ(MIDIClientDispose(client), noErr);
    disposed = true;
  };
  ListOf list{Bytes{1}};
  MIDIReceived(source, list.list());
  settle();
  EXPECT_TRUE(disposed.load());
  // The first disposal took full effect although it came from the callback, so the reference is no
  // longer a client.
  EXPECT_EQ(MIDIClientDispose(client), kMIDIInvalidClient);
}

TEST_F(CoreMidiContract, TheSetupListsEntitiesAndEndpoints) {
  EXPECT_EQ(MIDIGetNumberOfDevices(), 1u);
  EXPECT_EQ(MIDIGetDevice(0), device);
  // An index past the end answers 0 rather than an error, and so does asking an entity for
  // entities of its own.
  EXPECT_EQ(MIDIGetDevice(1), 0u);
  EXPECT_EQ(MIDIDeviceGetNumberOfEntities(device), 1u);
  EXPECT_EQ(MIDIDeviceGetEntity(device, 0), entity);
  EXPECT_EQ(MIDIEntityGetNumberOfSources(entity), 1u);
  EXPECT_EQ(MIDIEntityGetNumberOfDestinations(entity), 1u);
  EXPECT_EQ(MIDIEntityGetSource(entity, 1), 0u);
  EXPECT_EQ(MIDIDeviceGetNumberOfEntities(entity), 0u);
}

}  // namespace
