// Ports: the entity and endpoints a port uses, the send thread's greeting,
// Output's kinds and argument checks, the pending and in-flight slots and
// receive delivery.

#include <CoreMIDI/CoreMIDI.h>
#include <MakerConfig.h>
#include <PlatformClock/PlatformClock.h>
#include <sim/SimulatedMixer.h>

#include <atomic>
#include <cstdlib>
#include <numeric>
#include <thread>

#include "BulkTestRig.h"
#include "DeviceSides.h"
#include "HandMadeMidiDevice.h"
#include "TestObservers.h"
#include "VirtualTime.h"

namespace bulktest {
namespace {

constexpr uint16_t kQK20 = 0x0102;
// The Core MIDI objects of port p are found by or-ing (p + 1) * 16 into this id for the entity,
// plus 1 for its source and 2 for its destination. Port 1 has 0x20, 0x21 and 0x22; the source of
// port 0 is 0x11.
constexpr MIDIUniqueID kDeviceID = kLocation | 0x100;
// Each send thread sends this before anything else, so every expected list of pieces for an opened
// port starts with it.
const Bytes kActiveSense = {0xF0, model_config::kMakerMidiId, 0x10, 0x3E, 0x14, 0x00, 0x04, 0x02,
                            0xF7};

// The uint8_t counter wraps, so byte i is i modulo 256: 300 bytes run from 0 to 255 and then from
// 0 to 43.
Bytes pattern(size_t size) {
  Bytes bytes(size);
  std::iota(bytes.begin(), bytes.end(), uint8_t{0});
  return bytes;
}

// Holds one plugged QK20 and its device ends. TearDown releases the device object, but each test
// must release the ports it opened, through release() when the clock has to move for that.
class PortTest : public BulkTest {
 protected:
  void SetUp() override {
    BulkTest::SetUp();
    writeModels({model(kQK20)});
  }
  // The QK20's device object, with the given device ends as its ports.
  IUsbBulkDev* openDevice(std::vector<std::shared_ptr<sim::MidiDeviceSide>> ports) {
    plug(profile(kQK20), std::move(ports));
    // Published before openDev, because discovery spends virtual time waiting for a device that
    // has no audio. The returned object must stay in the fixture to remain published.
    audio =
        publishAudio("VelmorUSBAudioEngine2:2f5a:0102:0100:QK20:L-14100000:ASIO", 48000, 2, 2, 0);
    IUsbBulkDev* device = openDev(0);
    uint32_t count = 0;
    EXPECT_EQ(device->GetPorts(&count), S_OK);
    return device;
  }
  // Gives each port its own RecordingSide, kept in recorded under the port's index, but opens port
  // 0 only. The device goes into the member, so TearDown releases it.
  IUsbBulkPort* openRecorded(uint32_t ports = 1) {
    std::vector<std::shared_ptr<sim::MidiDeviceSide>> sides;
    for (uint32_t p = 0; p < ports; ++p) {
      recorded.push_back(std::make_shared<RecordingSide>());
      sides.push_back(recorded.back());
    }
    device = openDevice(sides);
    return openPort(device, 0);
  }
  // Destruction waits while a message is in flight.
  static void release(IUsbBulkPort* port) {
    runAdvancing([&] { port->Release(); });
  }
  void TearDown() override {
    // Null when a test has already released the device itself, or never opened one.
    if (device != nullptr) device->Release();
    BulkTest::TearDown();
  }

  std::vector<std::shared_ptr<RecordingSide>> recorded;
  std::unique_ptr<PublishedDevice> audio;
  IUsbBulkDev* device = nullptr;
};

TEST_F(PortTest, EachSendThreadGreetsTheMixerWithOneActiveSenseAndConnects500msLater) {
  auto mixer = std::make_shared<RecordingSide>(std::shared_ptr(sim::makeSimulatedMixer("QK20")));
  device = openDevice({mixer});
  // Driven by hand, so the clock stands still until the opener pauses.
  const size_t parked = platform::clock::pendingWaiters();
  const uint64_t start = elapsedMs();
  IUsbBulkPort* first = nullptr;
  std::atomic<bool> opened{false};
  std::thread opener([&] {
    EXPECT_EQ(device->OpenPort(0, &first), S_OK);
    opened = true;
  });
  // The send thread, having greeted, waits for work; the opener pauses.
  ASSERT_TRUE(platform::clock::waitForWaiters(parked + 2));
  // The count alone does not say who is waiting; this makes sure that the opener has reached its
  // pause before the clock moves.
  ASSERT_TRUE(platform::clock::waitForThread(opener.get_id()));
  EXPECT_EQ(mixer->pieces(), std::vector<Bytes>{kActiveSense});
  // Stopping one millisecond short and then adding it pins the pause from both sides: a shorter
  // one would already have set opened, a longer one would leave join() hanging.
  platform::clock::advance(499 * kMs);
  EXPECT_FALSE(opened);
  platform::clock::advance(kMs);
  opener.join();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(elapsedMs() - start, 500u);
  // Opening index 0 again makes a separate port with its own send thread, hence the second
  // greeting at the same device end.
  IUsbBulkPort* second = openPort(device, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(mixer->pieces(), (std::vector<Bytes>{kActiveSense, kActiveSense}));
  release(first);
  release(second);
}

TEST_F(PortTest, PortOneIsTheEntityWithItsOwnSourceAndDestination) {
  recorded = {std::make_shared<RecordingSide>(), std::make_shared<RecordingSide>()};
  device = openDevice({recorded[0], recorded[1]});
  MIDIObjectRef entity = 0;
  MIDIObjectType type = kMIDIObjectType_Other;
  ASSERT_EQ(MIDIObjectFindByUniqueID(kDeviceID | 0x20, &entity, &type), noErr);
  EXPECT_EQ(type, kMIDIObjectType_Entity);
  MIDIObjectRef endpoint = 0;
  ASSERT_EQ(MIDIObjectFindByUniqueID(kDeviceID | 0x21, &endpoint, &type), noErr);
  EXPECT_EQ(type, kMIDIObjectType_Source);
  ASSERT_EQ(MIDIObjectFindByUniqueID(kDeviceID | 0x22, &endpoint, &type), noErr);
  EXPECT_EQ(type, kMIDIObjectType_Destination);
  IUsbBulkPort* port = openPort(device, 1);
  ASSERT_NE(port, nullptr);
  auto* observer = new PortObserver;
  ASSERT_EQ(port->RegisterObserver(1, observer), S_OK);
  Bytes message = {0xF0, 0x01, 0xF7};
  EXPECT_EQ(runAdvancing([&] { return port->Output(OUTPUT_SYNC, 3, message.data(), 0); }), S_OK);
  // Port 0 was never opened, so its end has not even had a greeting; a mix-up of destinations
  // would show here.
  EXPECT_EQ(recorded[0]->pieces(), std::vector<Bytes>{});
  EXPECT_EQ(recorded[1]->pieces(), (std::vector<Bytes>{kActiveSense, message}));
  ASSERT_TRUE(recorded[1]->answer({0xF0, 0x02, 0xF7}));
  runUntil([&] { return !observer->received().empty(); });
  EXPECT_EQ(observer->received(), (Bytes{0xF0, 0x02, 0xF7}));
  release(port);
  observer->Release();
}

TEST_F(PortTest, PortWhoseEntityIsMissingIsNotHandedOut) {
  plugUsbOnly(profile(kQK20));
  // Announces two ports but publishes none.
  HandMadeMidiDevice midi(kDeviceID, "QK20", {{"BulkPorts", 2}});
  device = openDev(0);
  uint32_t count = 0;
  ASSERT_EQ(device->GetPorts(&count), S_OK);
  HRESULT result = S_OK;
  EXPECT_EQ(openPort(device, 1, &result), nullptr);
  EXPECT_EQ(result, E_FAIL);
  // The device and the library must let go while the hand-made MIDI device still exists, as that
  // local is gone before TearDown runs. Clearing the pointer keeps TearDown from releasing the
  // device twice.
  device->Release();
  device = nullptr;
  releaseLibrary();
}

// One call of Output and its expected answer. With bytes false the call gets a null pointer,
// whatever the length.
struct OutputCase {
  const char* name;
  uint32_t kind;
  uint32_t length;
  bool bytes;
  HRESULT result;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of the raw bytes of the struct.
void PrintTo(const OutputCase& c, std::ostream* os) {
  *os << c.name;
}

class OutputArgumentTest : public PortTest, public testing::WithParamInterface<OutputCase> {};

TEST_P(OutputArgumentTest, ChecksKindLengthAndBytes) {
  IUsbBulkPort* port = openRecorded();
  ASSERT_NE(port, nullptr);
  const OutputCase& c = GetParam();
  Bytes message = pattern(c.length);
  uint8_t* bytes = c.bytes ? message.data() : nullptr;
  EXPECT_EQ(runAdvancing([&] { return port->Output(c.kind, c.length, bytes, 0); }), c.result);
  const size_t expected = c.result == S_OK ? c.length : 0;
  // The greeting has been recorded by the time openPort returns, so the subtraction cannot wrap
  // below zero.
  const auto sent = [&] { return recorded[0]->joined().size() - kActiveSense.size(); };
  // An async Output returns before its bytes have left, so the count is waited for. For refused
  // calls expected is 0, and the wait is over at once.
  runUntil([&] { return sent() >= expected; });
  EXPECT_EQ(sent(), expected);
  release(port);
}

// Length zero succeeds whatever the kind and even without bytes, so it is decided before the other
// checks. The longest message is 65536 bytes; one byte more is E_FAIL, not the E_INVALIDARG of a
// bad kind or a null pointer.
INSTANTIATE_TEST_SUITE_P(
    Arguments, OutputArgumentTest,
    testing::Values(OutputCase{"LengthZeroKindZeroNoBytes", 0, 0, false, S_OK},
                    OutputCase{"LengthZeroKindFour", 4, 0, true, S_OK},
                    OutputCase{"KindZero", 0, 3, true, E_INVALIDARG},
                    OutputCase{"KindFour", 4, 3, true, E_INVALIDARG},
                    OutputCase{"NoBytes", OUTPUT_SYNC, 3, false, E_INVALIDARG},
                    OutputCase{"Sync65536", OUTPUT_SYNC, 65536, true, S_OK},
                    OutputCase{"Sync65537", OUTPUT_SYNC, 65537, true, E_FAIL},
                    OutputCase{"Async65536", OUTPUT_ASYNC, 65536, true, S_OK},
                    OutputCase{"Async65537", OUTPUT_ASYNC, 65537, true, E_FAIL}),
    [](const testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

TEST_F(PortTest, SyncMessageOf600BytesGoesOutIn256And256And88) {
  IUsbBulkPort* port = openRecorded();
  ASSERT_NE(port, nullptr);
  Bytes message = pattern(600);
  const uint64_t start = elapsedMs();
  EXPECT_EQ(runAdvancing([&] { return port->Output(OUTPUT_SYNC, 600, message.data(), 0); }), S_OK);
  EXPECT_EQ(elapsedMs() - start, 1u);
  const std::vector<Bytes> pieces = recorded[0]->pieces();
  // The greeting is piece 0, and 600 bytes split into 256 + 256 + 88 make the other three.
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[1].size(), 256u);
  EXPECT_EQ(pieces[2].size(), 256u);
  EXPECT_EQ(pieces[3].size(), 88u);
  EXPECT_EQ(recorded[0]->joined(), [&] {
    Bytes all = kActiveSense;
    all.insert(all.end(), message.begin(), message.end());
    return all;
  }());
  release(port);
}

TEST_F(PortTest, AsyncMessagesWaitForTheSlotAnswerPendingAndLeaveInOrder) {
  // The greeting passes; every later piece is held until released.
  auto gate = std::make_shared<GatedSide>(1);
  device = openDevice({gate});
  IUsbBulkPort* port = openPort(device, 0);
  ASSERT_NE(port, nullptr);
  auto* observer = new PortObserver;
  ASSERT_EQ(port->RegisterObserver(USBBULKPORT_EVENT_SEND_DONE, observer), S_OK);
  Bytes a = {0xF0, 0x0A, 0xF7};
  Bytes b = {0xF0, 0x0B, 0xF7};
  Bytes c = {0xF0, 0x0C, 0xF7};

  EXPECT_EQ(port->Output(OUTPUT_ASYNC, 3, a.data(), 11), S_OK);
  // Piece 1 is the greeting and piece 2 is a. Once a stands at the gate it is in flight and the
  // pending slot is free, so b can take the slot without blocking.
  gate.get()->waitForPieces(2);  // a is being sent
  EXPECT_EQ(port->Output(OUTPUT_ASYNC_NOTIFY, 3, b.data(), 22), E_PENDING);
  // c waits until the send thread has taken b, which is then in flight.
  gate->release(1);
  EXPECT_EQ(runAdvancing([&] { return port->Output(OUTPUT_ASYNC_NOTIFY, 3, c.data(), 33); }),
            E_PENDING);
  gate->release(2);
  // Only two events can come, for b and c: a was sent with plain OUTPUT_ASYNC, which reports
  // nothing. In each event, first is 1 for success and second is the caller's value, here 22 and
  // 33.
  runUntil([&] { return observer->events().size() == 2; });
  EXPECT_EQ(gate->pieces(), (std::vector<Bytes>{kActiveSense, a, b, c}));
  const std::vector<PortEvent> events = observer->events();
  EXPECT_EQ(events[0].event, USBBULKPORT_EVENT_SEND_DONE);
  EXPECT_EQ(events[0].first, 1u);
  EXPECT_EQ(events[0].second, 22u);
  EXPECT_EQ(events[1].second, 33u);
  release(port);
  observer->Release();
}

TEST_F(PortTest, AsyncOutputFromASendDoneCallbackFailsWhenTheSlotIsTakenInsteadOfHanging) {
  // The greeting passes; every later piece is held until released.
  auto gate = std::make_shared<GatedSide>(1);
  device = openDevice({gate});
  IUsbBulkPort* port = openPort(device, 0);
  ASSERT_NE(port, nullptr);
  Bytes a = {0xF0, 0x0A, 0xF7};
  Bytes b = {0xF0, 0x0B, 0xF7};
  Bytes c = {0xF0, 0x0C, 0xF7};
  std::atomic<bool> answered{false};
  std::atomic<HRESULT> answer{S_OK};
  auto* observer = new PortObserver;
  observer->onEvent = [&](const PortEvent&) {
    // Limits the experiment to one nested Output. The answer is stored before the flag is set, so
    // a reader that sees answered also sees the final answer.
    if (answered) return;
    // Only the send thread frees the slot b holds, and it runs this call.
    answer = port->Output(OUTPUT_ASYNC, 3, c.data(), 0);
    answered = true;
  };
  ASSERT_EQ(port->RegisterObserver(USBBULKPORT_EVENT_SEND_DONE, observer), S_OK);
  EXPECT_EQ(port->Output(OUTPUT_ASYNC_NOTIFY, 3, a.data(), 11), S_OK);
  gate->waitForPieces(2);
  // a is held at the gate, so b takes the pending slot and still has it when the callback for a
  // runs.
  EXPECT_EQ(port->Output(OUTPUT_ASYNC, 3, b.data(), 0), E_PENDING);
  gate->release(2);
  runAdvancing([&] {
    // Gives up after 1000 virtual milliseconds, so a callback that hangs shows as a failed
    // assertion rather than a stuck test.
    for (int ms = 0; ms < 1000 && !answered; ++ms) platform::clock::sleepFor(kMs);
  });
  ASSERT_TRUE(answered);
  EXPECT_EQ(answer.load(), E_FAIL);
  // The greeting, a and b make three pieces; the refused c must not show up after them.
  runUntil([&] { return gate->pieces().size() == 3; });
  EXPECT_EQ(gate->pieces(), (std::vector<Bytes>{kActiveSense, a, b}));
  release(port);
  observer->Release();
}

TEST_F(PortTest, FailedSendIsFailForSyncAndSendDoneZeroForNotify) {
  IUsbBulkPort* port = openRecorded();
  ASSERT_NE(port, nullptr);
  auto* observer = new PortObserver;
  ASSERT_EQ(port->RegisterObserver(USBBULKPORT_EVENT_SEND_DONE, observer), S_OK);
  unplug(kLocation);  // the destination goes with the device
  Bytes message = pattern(300);
  EXPECT_EQ(runAdvancing([&] { return port->Output(OUTPUT_SYNC, 300, message.data(), 0); }),
            E_FAIL);
  // An async call answers before the send is tried, so it is S_OK although the destination is
  // gone. Without notify the failure stays silent, which is why 5 never appears in the events
  // below.
  EXPECT_EQ(port->Output(OUTPUT_ASYNC, 300, message.data(), 5), S_OK);
  // Accepted either way: pending while the message before it is still failing
  // on the send thread, which a loaded machine leaves it doing for a while.
  const HRESULT notify =
      runAdvancing([&] { return port->Output(OUTPUT_ASYNC_NOTIFY, 300, message.data(), 6); });
  EXPECT_TRUE(notify == S_OK || notify == E_PENDING) << notify;
  runUntil([&] { return !observer->events().empty(); });
  const std::vector<PortEvent> events = observer->events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, 0u);
  EXPECT_EQ(events[0].second, 6u);
  EXPECT_EQ(recorded[0]->pieces().size(), 1u);  // the greeting only
  release(port);
  observer->Release();
}

TEST_F(PortTest, SyncMessageWaitsForTheAsyncMessageBeingSentSoTheirPiecesDoNotMix) {
  // The greeting passes; every later piece waits at the gate.
  auto gate = std::make_shared<GatedSide>(1);
  auto side = std::make_shared<RecordingSide>(gate);
  device = openDevice({side});
  IUsbBulkPort* port = openPort(device, 0);
  ASSERT_NE(port, nullptr);
  Bytes async = pattern(300);
  Bytes sync(9, 0x55);
  ASSERT_EQ(port->Output(OUTPUT_ASYNC, 300, async.data(), 0), S_OK);
  // The 300 bytes go out as 256 + 44. With the first piece held at the gate, the message is half
  // sent when the sync writer starts.
  gate->waitForPieces(2);
  std::thread writer([&] {
    EXPECT_EQ(runAdvancing([&] { return port->Output(OUTPUT_SYNC, 9, sync.data(), 0); }), S_OK);
  });
  // Lets a sync piece that does not wait reach the gate before the async rest.
  platform::clock::waitForThread(writer.get_id(), std::chrono::milliseconds(50));
  gate->release(1);
  // Piece 3 has to be the 44-byte rest. Only then are two more pieces let through, the rest and
  // the sync message.
  gate->waitForPieces(3);
  gate->release(2);
  writer.join();
  const std::vector<Bytes> sent = {kActiveSense, Bytes(async.begin(), async.begin() + 256),
                                   Bytes(async.begin() + 256, async.end()), sync};
  EXPECT_EQ(side->pieces(), sent);
  release(port);
}

// Size of the second packet, after a first one of 1500 bytes. 548 makes 2048, the most one
// delivery holds; 549 makes 2049, which is reported as an error without data.
struct ReceiveCase {
  size_t second;
  std::vector<uint32_t> events;
};

class ReceiveTest : public PortTest, public testing::WithParamInterface<ReceiveCase> {};

TEST_P(ReceiveTest, OnePacketListIsOneDeliveryOfAtMost2048Bytes) {
  IUsbBulkPort* port = openRecorded();
  ASSERT_NE(port, nullptr);
  auto* observer = new PortObserver;
  auto* sendOnly = new PortObserver;
  // Mask 3 must cover both receive events, since this observer is the one expected to hear of
  // either size. The send-only observer shows that the mask filters.
  ASSERT_EQ(port->RegisterObserver(3, observer), S_OK);
  ASSERT_EQ(port->RegisterObserver(USBBULKPORT_EVENT_SEND_DONE, sendOnly), S_OK);
  MIDIObjectRef source = 0;
  ASSERT_EQ(MIDIObjectFindByUniqueID(kDeviceID | 0x11, &source, nullptr), noErr);
  const Bytes first = pattern(1500);
  const Bytes second = pattern(GetParam().second);
  // Words rather than bytes keep the packet list aligned. 4800 bytes leave room for at most 2049
  // bytes of data and the headers.
  std::vector<uint32_t> words(1200);
  auto* list = reinterpret_cast<MIDIPacketList*>(words.data());
  MIDIPacket* packet = MIDIPacketListInit(list);
  packet = MIDIPacketListAdd(list, words.size() * 4, packet, 0, first.size(), first.data());
  packet = MIDIPacketListAdd(list, words.size() * 4, packet, 0, second.size(), second.data());
  ASSERT_NE(packet, nullptr);
  // Plays the driver's part: the list enters at the source of port 0 as if the device had sent it,
  // both packets in one call.
  ASSERT_EQ(MIDIReceived(source, list), noErr);
  runUntil([&] { return !observer->events().empty(); });

  const std::vector<PortEvent> events = observer->events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, GetParam().events[0]);
  if (events[0].event == USBBULKPORT_EVENT_DATA_RECEIVED) {
    Bytes all = first;
    all.insert(all.end(), second.begin(), second.end());
    EXPECT_EQ(events[0].data, all);
  } else {
    EXPECT_EQ(events[0].first, 0u);
    EXPECT_EQ(events[0].second, 0u);
  }
  EXPECT_TRUE(sendOnly->events().empty());
  release(port);
  observer->Release();
  sendOnly->Release();
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReceiveTest,
                         testing::Values(ReceiveCase{548, {USBBULKPORT_EVENT_DATA_RECEIVED}},
                                         ReceiveCase{549, {USBBULKPORT_EVENT_RECEIVE_ERROR}}));

enum class Trigger { SendDone, Received, ReceiveError };
struct OwnCallbackCase {
  const char* name;
  uint32_t mask;
  Trigger trigger;
};
void PrintTo(const OwnCallbackCase& c, std::ostream* os) {
  *os << c.name;
}

// Runs the same self-release once for each kind of event, because send and receive callbacks reach
// the observer by different paths.
class OwnCallbackReleaseTest : public PortTest,
                               public testing::WithParamInterface<OwnCallbackCase> {};

TEST_P(OwnCallbackReleaseTest, PortReleasedFromItsOwnCallbackClosesOnceTheCallbackReturns) {
  // Records every piece; the greeting passes, later pieces wait at the gate.
  auto gate = std::make_shared<GatedSide>(1);
  auto side = std::make_shared<RecordingSide>(gate);
  device = openDevice({side});
  IUsbBulkPort* port = openPort(device, 0);
  ASSERT_NE(port, nullptr);
  auto* observer = new PortObserver;
  std::atomic<int> calls{0};
  observer->onEvent = [&](const PortEvent&) {
    // Only the first call may release: the test holds a single reference, and a second release
    // would touch a port that is already going away.
    if (++calls == 1) port->Release();
  };
  ASSERT_EQ(port->RegisterObserver(GetParam().mask, observer), S_OK);
  Bytes message = pattern(300);
  switch (GetParam().trigger) {
    case Trigger::SendDone:
      ASSERT_EQ(port->Output(OUTPUT_ASYNC_NOTIFY, 300, message.data(), 9), S_OK);
      gate->waitForPieces(2);
      // Pending behind the one in flight; it goes with the port.
      ASSERT_EQ(port->Output(OUTPUT_ASYNC, 300, message.data(), 0), E_PENDING);
      // Lets through just the two pieces of the notify message, 256 + 44. Its callback then
      // releases the port, and the pending message is dropped unsent.
      gate->release(2);
      break;
    case Trigger::Received:
      ASSERT_TRUE(side->answer({0xF0, 0x02, 0xF7}));
      break;
    case Trigger::ReceiveError:
      // One byte over the 2048 that a delivery can hold, so the port reports an error instead of
      // data.
      ASSERT_TRUE(side->answer(pattern(2049)));
      break;
  }
  // The port lets its observers go last, after its send thread and Core MIDI ports.
  runUntil([&] { return observer->references() == 1; });
  EXPECT_EQ(calls.load(), 1);
  // The receive cases send nothing of their own, so only the greeting is expected there.
  std::vector<Bytes> sent = {kActiveSense};
  if (GetParam().trigger == Trigger::SendDone) {
    sent.emplace_back(message.begin(), message.begin() + 256);
    sent.emplace_back(message.begin() + 256, message.end());
  }
  EXPECT_EQ(side->pieces(), sent);
  observer->Release();
}

// Each mask names just the event its trigger causes, so no other event can run the releasing
// callback.
INSTANTIATE_TEST_SUITE_P(
    Events, OwnCallbackReleaseTest,
    testing::Values(OwnCallbackCase{"SendDone", USBBULKPORT_EVENT_SEND_DONE, Trigger::SendDone},
                    OwnCallbackCase{"Received", USBBULKPORT_EVENT_DATA_RECEIVED, Trigger::Received},
                    OwnCallbackCase{"ReceiveError", USBBULKPORT_EVENT_RECEIVE_ERROR,
                                    Trigger::ReceiveError}),
    [](const testing::TestParamInfo<OwnCallbackCase>& info) { return info.param.name; });

TEST_F(PortTest, ObserverRegistrationChecksTheMaskAndMaskZeroRemoves) {
  IUsbBulkPort* port = openRecorded();
  ASSERT_NE(port, nullptr);
  auto* observer = new PortObserver;
  // 7 is the full mask, so 8 has no valid bit. Neither refused call may keep a reference, which
  // the count of 1 below confirms.
  EXPECT_EQ(port->RegisterObserver(8, observer), E_INVALIDARG);
  EXPECT_EQ(port->RegisterObserver(1, nullptr), E_INVALIDARG);
  EXPECT_EQ(port->RegisterObserver(0, observer), S_OK);  // not registered: ignored
  EXPECT_EQ(observer->references(), 1);
  EXPECT_EQ(port->RegisterObserver(7, observer), S_OK);
  EXPECT_EQ(observer->references(), 2);
  // Mask 0 takes the observer off the list and gives back the one reference that registering with
  // 7 took.
  EXPECT_EQ(port->RegisterObserver(0, observer), S_OK);
  EXPECT_EQ(observer->references(), 1);
  ASSERT_TRUE(recorded[0]->answer({0xF0, 0xF7}));
  recorded[0]->answer({0xF0, 0xF7});
  EXPECT_EQ(port->Reset(0), E_NOTIMPL);
  // The port goes before the events are checked, so a late delivery of the two answers would still
  // be caught.
  release(port);
  EXPECT_TRUE(observer->events().empty());
  observer->Release();
}

}  // namespace
}  // namespace bulktest
