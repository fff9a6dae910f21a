/*
 * Drives the bulk client against simulated devices, from opening ports to handing replies to the
 * application. The fixture installs its own recording application before start() can make the
 * default one; a test then calls start(), open() to initialise the client and read the device
 * list, and initBulk() to open slots by index. Deliveries appear as recorded application events,
 * and the tests take the data itself through OnBulkEvent and the get calls. Two tests work the
 * CBulkData ring alone, and the last one delivers from a second thread while the main loop drains.
 */
#include <CoreMIDI/CoreMIDI.h>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "ApplicationEvents.h"
#include "CBulkData.h"
#include "CBulkPortObserver.h"
#include "CUSBBulk.h"
#include "ControlPanelRig.h"
#include "ProductIdTables.h"

namespace cptest {

namespace {

class RecordingApp final : public NSApplication {
 public:
  // Does not pass the event to the base class, so nothing is dispatched further. The event is
  // recorded before the hook runs, so a hook that counts events already sees the current one.
  void sendEvent(NSEvent* event) override {
    events.emplace_back(int32_t(event->data1()), int(event->data2()));
    if (onEvent) onEvent();
  }
  std::vector<std::pair<int32_t, int>> events;
  std::function<void()> onEvent;
};

class BulkClientTest : public ControlPanelTest {
 protected:
  // The base set-up comes first because it makes the autorelease pool and switches the clock.
  // Setting app here makes start() keep the recorder rather than create USBControlPanelApp.
  void SetUp() override {
    ControlPanelTest::SetUp();
    recorder = new RecordingApp;
    app = recorder;
  }
  // The client goes first, while the simulated computer, the pool and the application it works
  // with still exist; the base class then takes those down.
  void TearDown() override {
    client.reset();
    ControlPanelTest::TearDown();
  }
  // The client with its device list read.
  void open() {
    client = std::make_unique<CUSBBulk>();
    ASSERT_EQ(advancingAround([&] { return client->Init(); }), 0);
    // GetSystemInfo fills in an array that the caller owns and must free.
    tagUBDEVDATA list{0, nullptr};
    advancingAround([&] { client->GetSystemInfo(&list); });
    free(list.devices);
  }
  int initBulk(uint32_t i) {
    return advancingAround([&] { return client->InitBulk(i); });
  }
  // Release returns the count that remains, so an AddRef and Release pair reads the current count
  // and leaves it unchanged.
  ULONG libraryReferences() {
    client->Library()->AddRef();
    return client->Library()->Release();
  }
  void expectClosed(uint32_t i) {
    EXPECT_EQ(client->Device(i), nullptr);
    EXPECT_EQ(client->Port(i), nullptr);
    EXPECT_EQ(client->PortObserver(i), nullptr);
    EXPECT_EQ(client->DevObserver(i), nullptr);
    EXPECT_EQ(client->Request(i).GetIUsbBulkPort(), nullptr);
  }
  size_t bulkEvents() const {
    size_t count = 0;
    for (const auto& [code, number] : recorder->events)
      count += code == kEventBulk && number == kBulkDataReceived;
    return count;
  }

  RecordingApp* recorder = nullptr;
  std::unique_ptr<CUSBBulk> client;
};

TEST_F(BulkClientTest, DJ7DevicesGetBothObserversAndTK9XOnlyThePortObserver) {
  start({"DJ7", "TK9X"});
  open();
  ASSERT_EQ(initBulk(0), 0);
  ASSERT_EQ(initBulk(1), 0);
  EXPECT_NE(client->PortObserver(0), nullptr);
  EXPECT_NE(client->DevObserver(0), nullptr);
  EXPECT_NE(client->PortObserver(1), nullptr);
  EXPECT_EQ(client->DevObserver(1), nullptr);
  EXPECT_EQ(client->Request(1).GetProductID(), TK9XModelID);
}

TEST_F(BulkClientTest, EachFailingOpenClosesTheDeviceWithBalancedReferences) {
  start({"TK10", "TK3"});
  open();
  // Taken after Init, so the client's own hold on the library is part of the baseline and a
  // difference later can come from the opens alone.
  const ULONG before = libraryReferences();
  EXPECT_EQ(initBulk(0), -1) << "a device without bulk ports";
  expectClosed(0);
  // Two devices are listed, so index 2 is past the list yet still one of the three slots, while
  // index 3 below has no slot at all.
  EXPECT_EQ(initBulk(2), -1) << "an index past the list";
  expectClosed(2);
  EXPECT_EQ(libraryReferences(), before);
  ASSERT_EQ(initBulk(1), 0);
  IUsbBulkPort* port = client->Port(1);
  EXPECT_EQ(initBulk(1), -1) << "a device already open";
  // A refused second open must leave the first one working, so the port has to be the same object
  // as before.
  EXPECT_EQ(client->Port(1), port);
  EXPECT_EQ(initBulk(3), -1) << "beyond the three slots";
  client->ClearBulkDev(1);
  expectClosed(1);
  EXPECT_EQ(libraryReferences(), before);
}

TEST_F(BulkClientTest, AFailedPortConnectionClosesTheDeviceWithBalancedReferences) {
  start({"TK3"});
  open();
  const ULONG before = libraryReferences();
  // The driver renumbers the device's port after the list was read, so the
  // port the list names cannot be found.
  ASSERT_EQ(MIDIGetNumberOfDevices(), 1u);
  const MIDIEntityRef entity = MIDIDeviceGetEntity(MIDIGetDevice(0), 0);
  SInt32 entityID = 0;
  ASSERT_EQ(MIDIObjectGetIntegerProperty(entity, kMIDIPropertyUniqueID, &entityID), noErr);
  // Flipping four bits guarantees an ID that differs from the listed one, whatever that was.
  ASSERT_EQ(MIDIObjectSetIntegerProperty(entity, kMIDIPropertyUniqueID, entityID ^ 0x0F000000),
            noErr);
  EXPECT_EQ(initBulk(0), -1);
  expectClosed(0);
  EXPECT_EQ(libraryReferences(), before);
  // With the ID restored, the same client opens the device without reading the list again, so the
  // failed attempt left the slot usable.
  ASSERT_EQ(MIDIObjectSetIntegerProperty(entity, kMIDIPropertyUniqueID, entityID), noErr);
  EXPECT_EQ(initBulk(0), 0);
}

TEST_F(BulkClientTest, AReopenedDeviceHasOneObserverAndTheOldOneHearsNothing) {
  start({"TK3"});
  open();
  ASSERT_EQ(initBulk(0), 0);
  CBulkPortObserver* old = client->PortObserver(0);
  // The extra reference keeps the old observer alive past ClearBulkDev, so the Release below can
  // tell whether anyone else still holds it: 0 means the test had the last reference.
  old->AddRef();
  client->ClearBulkDev(0);
  ASSERT_EQ(initBulk(0), 0);
  EXPECT_EQ(old->Release(), 0u) << "neither the client nor the plug-in holds the old observer";
  ASSERT_EQ(advancingAround([&] { return client->RequestGetALStateIndex(0); }), S_OK);
  ASSERT_TRUE(runMainLoopUntil([&] { return bulkEvents() >= 1; }, 100 * kMs));
  // The extra 50 ms gives a second event time to arrive; had the old observer still been
  // connected, the one reply could be reported twice.
  runMainLoopFor(50 * kMs);
  EXPECT_EQ(bulkEvents(), 1u);
}

// The faults are set on the device in slot 2; events is the expected number of bulk events, 0 or
// 1, and also picks the branch the test checks.
struct DeliveryCase {
  const char* name;
  sim::InterfaceFaults faults;
  size_t events;
};

class DeliveryTest : public BulkClientTest, public testing::WithParamInterface<DeliveryCase> {};

TEST_P(DeliveryTest, OnlyA14ByteDeliveryBecomesAReply) {
  start({"TK7Z", "TK3", "TK9X"});
  open();
  for (uint32_t i = 0; i < 3; ++i) ASSERT_EQ(initBulk(i), 0);
  device(2)->setValue("CS", 2);
  device(2)->setFaults(GetParam().faults);
  ASSERT_EQ(advancingAround([&] { return client->RequestGetCSModeIndex(2); }), S_OK);
  runMainLoopFor(100 * kMs);
  EXPECT_EQ(bulkEvents(), GetParam().events);
  uint32_t d = 99;
  // OnBulkEvent takes the waiting delivery and names its slot, and the get call then reads from
  // it. With nothing waiting the slot is MAX_DEVICE_NUM and the get fails; 99 shows that the call
  // wrote the index.
  client->OnBulkEvent(&d);
  int value = -1;
  if (GetParam().events == 1) {
    EXPECT_EQ(d, 2u);
    EXPECT_EQ(client->GetCSModeIndex(&value), S_OK);
    EXPECT_EQ(value, 2);
  } else {
    EXPECT_EQ(d, MAX_DEVICE_NUM);
    EXPECT_EQ(client->GetCSModeIndex(&value), E_FAIL);
  }
  client->OffBulkEvent();
}

sim::InterfaceFaults fifteenBytes() {
  sim::InterfaceFaults faults;
  faults.delivery.garbage = {0xFE};
  return faults;
}
sim::InterfaceFaults thirteenBytes() {
  sim::InterfaceFaults faults;
  faults.delivery.truncateBy = 1;
  return faults;
}
// A 14-byte reply cut at 7 arrives as two deliveries of 7 bytes. Neither has the full length and
// the client does not join them, so no event follows.
sim::InterfaceFaults split() {
  sim::InterfaceFaults faults;
  faults.delivery.splitAt = {7};
  return faults;
}

// 60 ms is within the 100 ms the test runs the loop, so the late reply still counts.
sim::InterfaceFaults delayed() {
  sim::InterfaceFaults faults;
  faults.delivery.replyDelayNanos = 60 * kMs;
  return faults;
}
// The reply is held for a second one to join it. The test sends one request, so none comes.
sim::InterfaceFaults joined() {
  sim::InterfaceFaults faults;
  faults.joinPairs = true;
  return faults;
}

INSTANTIATE_TEST_SUITE_P(Faults, DeliveryTest,
                         testing::Values(DeliveryCase{"Plain", {}, 1},
                                         DeliveryCase{"Delayed", delayed(), 1},
                                         DeliveryCase{"HeldForAJoinedPair", joined(), 0},
                                         DeliveryCase{"FifteenBytes", fifteenBytes(), 0},
                                         DeliveryCase{"ThirteenBytes", thirteenBytes(), 0},
                                         DeliveryCase{"Split", split(), 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BulkClientTest, AnEventOfAnotherPortIsRefusedAndStoresNothing) {
  start({"TK3", "TK5Y"});
  open();
  ASSERT_EQ(initBulk(0), 0);
  ASSERT_EQ(initBulk(1), 0);
  // A well-formed reply, so that the foreign port is what gets it refused.
  Bytes bytes = reply("AL", 1);
  tagUBPDATA data{uint32_t(bytes.size()), bytes.data()};
  EXPECT_EQ(client->PortObserver(0)->Event(client->Port(1), USBBULKPORT_EVENT_DATA_RECEIVED,
                                           reinterpret_cast<unsigned long>(&data), 0),
            E_FAIL);
  EXPECT_EQ(client->PortObserver(0)->Event(client->Port(0), USBBULKPORT_EVENT_SEND_DONE, 1, 0),
            S_OK);
  // Starts at 0, a valid slot, so MAX_DEVICE_NUM below must have been written by the call.
  uint32_t d = 0;
  client->OnBulkEvent(&d);
  EXPECT_EQ(d, MAX_DEVICE_NUM);
  runMainLoopFor(10 * kMs);
  EXPECT_EQ(bulkEvents(), 0u);
}

TEST(BulkDataTest, SeventeenRepliesComeOutInOrderWithoutTheFirst) {
  CBulkData ring;
  for (uint32_t n = 0; n < 17; ++n) {
    const uint8_t byte = uint8_t(n);
    ring.SetData(&byte, 1, n);
  }
  // The ring keeps 16 entries: the seventeenth write pushes out entry 0, and 1 to 16 remain. Each
  // read hands over a buffer the caller frees.
  for (uint32_t n = 1; n < 17; ++n) {
    tagUBPDATA out{0, nullptr};
    uint32_t value = 99;
    ASSERT_EQ(ring.GetData(out, value), 0);
    EXPECT_EQ(value, n);
    ASSERT_EQ(out.length, 1u);
    EXPECT_EQ(out.data[0], n);
    free(out.data);
  }
  tagUBPDATA out{0, nullptr};
  uint32_t value = 99;
  // An empty ring reports -1 and leaves both outputs as they were.
  EXPECT_EQ(ring.GetData(out, value), -1);
  EXPECT_EQ(out.data, nullptr);
  EXPECT_EQ(value, 99u);
}

TEST(BulkDataTest, AWrappedRingKeepsReadingInOrder) {
  CBulkData ring;
  uint32_t next = 0;
  for (uint32_t n = 0; n < 40; ++n) {
    const uint8_t byte = uint8_t(n);
    ring.SetData(&byte, 1, n);
    if (n % 3 == 0) {
      tagUBPDATA out{0, nullptr};
      uint32_t value = 0;
      ASSERT_EQ(ring.GetData(out, value), 0);
      // Values rise but may skip, as three writes go with one read. At n = 24 the ring holds 8 to
      // 23, so the write drops 8 and the read gives 9.
      EXPECT_GE(value, next);
      next = value + 1;
      free(out.data);
    }
  }
}

TEST_F(BulkClientTest, TenThousandDeliveriesFromAnotherThreadWhileTheMainLoopDrains) {
  start({});
  open();
  size_t taken = 0;
  recorder->onEvent = [&] {
    uint32_t d = MAX_DEVICE_NUM;
    client->OnBulkEvent(&d);
    if (d < MAX_DEVICE_NUM) ++taken;
    client->OffBulkEvent();
  };
  constexpr int kDeliveries = 10000;
  std::thread receiver([&] {
    Bytes bytes = reply("PM", 1);
    tagUBPDATA data{uint32_t(bytes.size()), bytes.data()};
    for (int n = 0; n < kDeliveries; ++n) {
      // BulkEvent is called directly with slots 0 to 2 in turn, so no device or open port is
      // needed.
      client->BulkEvent(USBBULKPORT_EVENT_DATA_RECEIVED, uint32_t(n % 3),
                        reinterpret_cast<unsigned long>(&data), 0);
    }
  });
  // Waits on events and not on taken, because an entry overwritten in the ring still had its event
  // posted. EXPECT is needed here: an ASSERT would leave the test with the thread unjoined, and
  // destroying a joinable std::thread ends the process.
  EXPECT_TRUE(runMainLoopUntil([&] { return bulkEvents() == size_t(kDeliveries); }, 100'000 * kMs));
  receiver.join();
  runMainLoopFor(10 * kMs);
  EXPECT_EQ(bulkEvents(), size_t(kDeliveries));
  EXPECT_LE(taken, size_t(kDeliveries));
  // However far the drain falls behind, the last kSlots deliveries have nothing after them to
  // overwrite them, so at least that many are taken.
  EXPECT_GE(taken, CBulkData::kSlots);
  uint32_t d = 0;
  client->OnBulkEvent(&d);
  EXPECT_EQ(d, MAX_DEVICE_NUM);
}

}  // namespace

}  // namespace cptest
