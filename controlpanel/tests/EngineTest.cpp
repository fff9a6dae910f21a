/*
 * Runs the engine against simulated devices, with an application that passes bulk and device list
 * events on to it. Device values and faults are normally set between start() and init(), because
 * Init already sends the first requests; each request stays in a pending list until a reply of its
 * kind or a sweep removes it. Time passes in two ways: running the main loop fires timers and
 * takes replies, while sleepVirtual does neither, so the test itself calls BulkEvent or
 * BulkTimerEvent at the moment it wants. TearDown detaches the engine from the application before
 * terminating it.
 */
#include <Foundation/NSString.h>
#include <gtest/gtest.h>

#include <string>

#include "ApplicationEvents.h"
#include "CUSBApplication.h"
#include "ControlPanelRig.h"
#include "ProductIdTables.h"

namespace cptest {

namespace {

// Hands the bulk client's events to the engine, as the delegate does.
class EngineApp final : public NSApplication {
 public:
  void sendEvent(NSEvent* event) override {
    // Events that arrive before init() or during tear-down find no engine and are dropped.
    if (engine == nullptr) return;
    // BulkEvent returns the item of the reply it took, or -1 when none was waiting, and kinds
    // records either.
    if (event->data1() == kEventBulk) kinds.push_back(engine->BulkEvent());
    if (event->data1() == kEventVusb && event->data2() == kVusbDeviceListChanged)
      engine->DeviceChange();
  }
  CUSBApplication* engine = nullptr;
  std::vector<int> kinds;
};

class EngineTest : public ControlPanelTest {
 protected:
  void SetUp() override {
    ControlPanelTest::SetUp();
    engineApp = new EngineApp;
    app = engineApp;
  }
  void TearDown() override {
    // Detached first, so an event handled while the ports close cannot reach an engine that is
    // shutting down.
    engineApp->engine = nullptr;
    // As the clock's driver: closing the ports joins their send threads.
    if (engine != nullptr) engine->Terminate();
    ControlPanelTest::TearDown();
  }
  int init() {
    engine = new CUSBApplication;
    // Attached before Init, so events caused by the first requests already find the engine.
    engineApp->engine = engine;
    return advancingAround([&] { return engine->Init(); });
  }
  // Lets virtual time pass without running the main loop: no timer fires
  // and no reply is taken.
  static void sleepVirtual(uint64_t nanos) {
    advancingAround([&] { platform::clock::sleepFor(nanos); });
  }
  std::vector<int> pendingKinds() const {
    std::vector<int> kinds;
    for (const USBBulkInfo& entry : engine->PendingRequests()) kinds.push_back(entry.kind);
    return kinds;
  }

  EngineApp* engineApp = nullptr;
  CUSBApplication* engine = nullptr;
};

TEST_F(EngineTest, StartsWithNoDevice) {
  start({});
  ASSERT_EQ(init(), 0);
  EXPECT_EQ(engine->GetDeviceNum(), 0u);
  EXPECT_EQ(advancingAround([&] { return engine->InitBulk(); }), 0);
  EXPECT_TRUE(engine->PendingRequests().empty());
  // The rate poll timer exists for TK9X devices, so without one there is no timer. Index 0 is past
  // an empty list, and the name and model fall back to fixed values.
  EXPECT_EQ(engine->GetTK9XHATimerRef(), nullptr);
  EXPECT_STREQ(engine->GetDeviceName(0)->UTF8String(), "----");
  EXPECT_EQ(engine->GetDeviceModelID(0), 0);
}

TEST_F(EngineTest, AsksEachDeviceItsItemsAndStoresTheReplies) {
  start({"TK9X", "TK5Y", "DJ7"});
  device(0)->setValue("SR", 3);
  device(0)->setValue("CS", 2);
  device(1)->setValue("AL", 1);
  device(1)->setValue("LM", 1);
  device(2)->setValue("UT", 1);
  ASSERT_EQ(init(), 0);
  ASSERT_EQ(engine->GetDeviceNum(), 3u);
  // Entries follow device order, and item order within a device: SR and CS for the TK9X, AL and LM
  // for the TK5Y, UT for the DJ7.
  EXPECT_EQ(pendingKinds(), (std::vector<int>{eSRMode, eCSMode, eALState, eALMode, eSSMode}));
  ASSERT_TRUE(runMainLoopUntil([&] { return engine->PendingRequests().empty(); }))
      << "pending " << testing::PrintToString(pendingKinds()) << ", retries "
      << engine->RetryCount() << ", replies taken " << testing::PrintToString(engineApp->kinds);
  EXPECT_EQ(engine->GetSRModeIndex(0), 3u);
  EXPECT_EQ(engine->GetCSModeIndex(0), 2u);
  EXPECT_EQ(engine->GetALStateIndex(1), 1);
  EXPECT_EQ(engine->GetALModeIndex(1), 1);
  EXPECT_EQ(engine->GetSSModeIndex(2), 1);
  EXPECT_STREQ(engine->GetDeviceName(1)->UTF8String(), "Quenhardt TK5Y");
}

TEST_F(EngineTest, RepliesWaitingAfterALongStartUpAreTakenBeforeTheSweep) {
  // Opening each port takes half a second, so the first device's requests
  // are a second old when start-up returns to the loop.
  start({"TK7Z", "TK5Y", "DJ7"});
  ASSERT_EQ(init(), 0);
  runMainLoopFor(3000 * kMs);
  EXPECT_TRUE(engine->PendingRequests().empty());
  // Had the sweep run before the waiting replies were taken, entries over a second old would have
  // expired and been asked again, giving a retry and second requests below.
  EXPECT_EQ(engine->RetryCount(), 0u);
  for (auto [position, item] :
       {std::pair<size_t, const char*>{0, "PM"}, {1, "AL"}, {1, "LM"}, {2, "UT"}})
    EXPECT_EQ(requestsFor(device(position), item), 1u) << item;
}

TEST_F(EngineTest, AReplyRemovesTheOldestPendingEntryOfItsKind) {
  start({"TK7Z", "TK7ZS"});
  sim::InterfaceFaults silent;
  silent.silent = true;
  device(0)->setFaults(silent);
  device(1)->setValue("PM", 1);
  ASSERT_EQ(init(), 0);
  ASSERT_EQ(pendingKinds(), (std::vector<int>{ePMState, ePMState}));
  // The list is in the order of asking, so entry 0 belongs to the silent device and entry 1 to the
  // one that answers.
  const CFAbsoluteTime younger = CFDateGetAbsoluteTime(engine->PendingRequests()[1].time);
  const CFAbsoluteTime older = CFDateGetAbsoluteTime(engine->PendingRequests()[0].time);
  ASSERT_LT(older, younger);
  ASSERT_TRUE(runMainLoopUntil([&] { return !engineApp->kinds.empty(); }));
  EXPECT_EQ(engineApp->kinds, (std::vector<int>{ePMState}));
  ASSERT_EQ(engine->PendingRequests().size(), 1u);
  // Replies are matched to entries by item and not by device: the second device's reply removes
  // the first device's older entry, and its own younger one remains. The value is still stored
  // under the device that sent it.
  EXPECT_EQ(CFDateGetAbsoluteTime(engine->PendingRequests()[0].time), younger);
  EXPECT_EQ(engine->GetPMStateIndex(1), 1);
  EXPECT_EQ(engine->GetPMStateIndex(0), 0);
}

TEST_F(EngineTest, TwoExpiriesInOneSweepGiveOneReinitAndTheFourthSweepOnlyDrops) {
  start({"TK9X"});
  sim::InterfaceFaults silent;
  silent.silent = true;
  device(0)->setFaults(silent);
  ASSERT_EQ(init(), 0);
  ASSERT_EQ(engine->PendingRequests().size(), 2u);
  // Both entries are over a second old at each sweep. One restart asks both items again, so CS has
  // been asked once at start and once per sweep: 2, 3, then 4 times. A restart for each expired
  // entry would add two per sweep.
  for (uint32_t sweep = 1; sweep <= 3; ++sweep) {
    sleepVirtual(1000 * kMs);
    advancingAround([&] { engine->BulkTimerEvent(); });
    EXPECT_EQ(engine->RetryCount(), sweep);
    EXPECT_EQ(requestsFor(device(0), "CS"), sweep + 1);
    EXPECT_EQ(pendingKinds(), (std::vector<int>{eSRMode, eCSMode}));
  }
  // The three retries are used up, so this sweep removes the expired entries without asking again:
  // the retry count stays at 3 and the CS requests at 4.
  sleepVirtual(1000 * kMs);
  advancingAround([&] { engine->BulkTimerEvent(); });
  EXPECT_EQ(engine->RetryCount(), 3u);
  EXPECT_EQ(requestsFor(device(0), "CS"), 4u);
  EXPECT_TRUE(engine->PendingRequests().empty());
}

TEST_F(EngineTest, AReplyNamingAnotherItemIsStoredAsThatItem) {
  start({"TK9X"});
  device(0)->setValue("CS", 2);
  ASSERT_EQ(init(), 0);
  sleepVirtual(50 * kMs);
  // Takes the start-up replies until BulkEvent reports -1, so the pending list holds nothing but
  // the next request.
  while (engine->BulkEvent() >= 0) {
  }
  ASSERT_TRUE(engine->PendingRequests().empty());
  sim::InterfaceFaults wrong;
  wrong.wrongItem = "SR";
  device(0)->setFaults(wrong);
  ASSERT_EQ(advancingAround([&] { return engine->GetCSMode(0); }), 0);
  sleepVirtual(50 * kMs);
  EXPECT_EQ(engine->BulkEvent(), eSRMode);
  // The device answers the CS request with the letters SR and the CS value 2. The engine goes by
  // the letters in the reply, so 2 is stored as the rate, and the CS entry stays pending because
  // no CS reply came.
  EXPECT_EQ(engine->GetItemIndex(0, eSRMode), 2);
  EXPECT_EQ(pendingKinds(), (std::vector<int>{eCSMode}));
}

TEST_F(EngineTest, ASetWithoutAnswerStaysPendingUntilTheSweep) {
  start({"TK3"});
  ASSERT_EQ(init(), 0);
  sleepVirtual(50 * kMs);
  EXPECT_EQ(engine->BulkEvent(), eALState);
  sim::InterfaceFaults noSets;
  noSets.ignoreSets = true;
  device(0)->setFaults(noSets);
  advancingAround([&] { engine->SetALStateIndex(0, 1); });
  // With this fault the device does take the new value; what is missing is its reply, so the
  // engine has nothing to store.
  EXPECT_EQ(device(0)->value("AL"), 1);
  sleepVirtual(50 * kMs);
  EXPECT_EQ(engine->BulkEvent(), -1);
  EXPECT_EQ(engine->GetALStateIndex(0), 0) << "a set changes the stored value only by its reply";
  EXPECT_EQ(pendingKinds(), (std::vector<int>{eALState}));
  advancingAround([&] { engine->SetALStateIndex(0, 16); });
  EXPECT_EQ(requestsFor(device(0), "AL", true), 1u) << "16 is refused before it is sent";
  sleepVirtual(1000 * kMs);
  // The unanswered set is now over a second old and expires like a get, which counts as one retry.
  advancingAround([&] { engine->BulkTimerEvent(); });
  EXPECT_EQ(engine->RetryCount(), 1u);
}

TEST_F(EngineTest, AYoungEntrySurvivesTheSweep) {
  start({"TK3"});
  sim::InterfaceFaults silent;
  silent.silent = true;
  device(0)->setFaults(silent);
  ASSERT_EQ(init(), 0);
  // One millisecond short of the second at which the other tests see entries expire, so the sweep
  // must leave this one alone.
  sleepVirtual(999 * kMs);
  advancingAround([&] { engine->BulkTimerEvent(); });
  EXPECT_EQ(engine->PendingRequests().size(), 1u);
  EXPECT_EQ(engine->RetryCount(), 0u);
}

TEST_F(EngineTest, RateAndClockValuesBeyondTheirPopupsReadAsZero) {
  struct Case {
    uint8_t sr, cs;
    unsigned srRead, csRead;
  };
  // Rates above 5 and clocks above 2 read as 0, while GetItemIndex still gives the raw rate. For
  // the second case the raw rate is 7, the rate read is 0 and the clock read is 2.
  for (const Case& c : {Case{6, 3, 0, 0}, Case{7, 2, 0, 2}, Case{5, 1, 5, 1}}) {
    start({"TK9X"});
    device(0)->setValue("SR", c.sr);
    device(0)->setValue("CS", c.cs);
    ASSERT_EQ(init(), 0);
    ASSERT_TRUE(runMainLoopUntil([&] { return engine->PendingRequests().empty(); }));
    EXPECT_EQ(engine->GetItemIndex(0, eSRMode), c.sr);
    EXPECT_EQ(engine->GetSRModeIndex(0), c.srRead);
    EXPECT_EQ(engine->GetCSModeIndex(0), c.csRead);
    // Each round shuts down its own engine and computer so that start() can run again. The pointer
    // is cleared so that TearDown does not terminate the last engine twice.
    engineApp->engine = nullptr;
    engine->Terminate();
    engine = nullptr;
    computer.reset();
  }
}

TEST_F(EngineTest, TK9XDevicesArePolledForTheirRateEverySecond) {
  start({"TK9X", "TK7Z"});
  ASSERT_EQ(init(), 0);
  ASSERT_NE(engine->GetTK9XHATimerRef(), nullptr);
  // Half a second lets the start-up replies come in and puts the counts between two polls, so the
  // 3 seconds that follow hold exactly three.
  runMainLoopFor(500 * kMs);
  EXPECT_EQ(engine->RetryCount(), 0u);
  const size_t rate = requestsFor(device(0), "SR");
  const size_t clock = requestsFor(device(0), "CS");
  const size_t switches = requestsFor(device(1), "PM");
  runMainLoopFor(3000 * kMs);
  EXPECT_EQ(requestsFor(device(0), "SR"), rate + 3);
  EXPECT_EQ(requestsFor(device(0), "CS"), clock);
  EXPECT_EQ(requestsFor(device(1), "PM"), switches);
  // The latest poll may still be waiting for its reply, but earlier ones must not pile up.
  EXPECT_TRUE(engine->PendingRequests().size() <= 1u);
}

TEST_F(EngineTest, TheSixthDJ7ModelIsOpenedButAskedNothing) {
  start({"LM1"});
  ASSERT_EQ(init(), 0);
  EXPECT_NE(engine->BulkClient()->Port(0), nullptr);
  // A device observer shows that the model is opened like the other DJ7 ones, yet no UT request
  // goes out for it.
  EXPECT_NE(engine->BulkClient()->DevObserver(0), nullptr);
  EXPECT_TRUE(engine->PendingRequests().empty());
  EXPECT_EQ(requestsFor(device(0), "UT"), 0u);
}

TEST_F(EngineTest, TheMixableSwitchWritesTheInputFormatOfAnIdleNonMixableDevice) {
  start({"DJ7", "DJ5", "LM2V"});
  device(0)->setMixable(false);
  device(2)->setMixable(false);
  // The device is held exclusively by another process, so it does not count as unmixable although
  // its format is not mixable.
  device(2)->setHogModeOwner(4321);
  ASSERT_EQ(init(), 0);
  EXPECT_TRUE(engine->IsUnmixable(0));
  EXPECT_FALSE(engine->IsUnmixable(1)) << "mixable";
  EXPECT_FALSE(engine->IsUnmixable(2)) << "another process has it to itself";
  engine->SetMixableMode(0);
  EXPECT_TRUE(device(0)->isMixable());
  // The answer changes at once, with no ParameterChange in between, so it is read from the device
  // and not from the stored list.
  EXPECT_FALSE(engine->IsUnmixable(0));
  EXPECT_FALSE(engine->IsUnmixable(3));
  // Index 3 is past the three devices; the call has to return without touching any of them.
  engine->SetMixableMode(3);
}

TEST_F(EngineTest, AudioStateComesFromTheLastDeviceList) {
  // Speed 3 reads as SuperSpeed and speed 2 does not.
  start({"DJ7", "LM2V"}, {2, 3});
  ASSERT_EQ(init(), 0);
  EXPECT_FALSE(engine->IsSS(0));
  EXPECT_TRUE(engine->IsSS(1));
  EXPECT_FALSE(engine->IsAudioActive(0));
  device(0)->setAudioRunning(true);
  // The device is already running, but the engine answers from its stored list until
  // ParameterChange reads it again.
  EXPECT_FALSE(engine->IsAudioActive(0));
  EXPECT_EQ(advancingAround([&] { return engine->ParameterChange(); }), 0);
  EXPECT_TRUE(engine->IsAudioActive(0));
  EXPECT_NE(engine->GetAudioObjectID(0), 0u);
  EXPECT_EQ(engine->GetAudioObjectID(0), device(0)->audioDevice());
  EXPECT_EQ(engine->GetAudioObjectID(2), 0u);
}

TEST_F(EngineTest, ADeviceWithASerialNumberIsFoundByItsSerialForm) {
  start({});
  std::string error;
  // Plugged in directly because start() gives its devices an empty serial number. The speed is 3,
  // yet IsSS is false below.
  const sim::MachineDevice dj7{"DJ7", location(0), "A12345", 0x0100, 3};
  ASSERT_TRUE(advancingAround([&] { return computer->plug(dj7, error); })) << error;
  ASSERT_EQ(init(), 0);
  ASSERT_EQ(engine->GetDeviceNum(), 1u);
  EXPECT_EQ(engine->GetAudioObjectID(0), device(0)->audioDevice());
  EXPECT_FALSE(engine->IsSS(0)) << "only the location form marks SuperSpeed";
}

TEST_F(EngineTest, VersionAndNoticeLinesFromTheDriversPreferences) {
  start({});
  // No Init is needed for these strings; each call reads the preferences afresh, so the later
  // writes show at once.
  engine = new CUSBApplication;
  EXPECT_EQ(engine->GetVersionString(), "");
  EXPECT_EQ(engine->GetCopyrightString(), "");
  writePreference("version", "3.1.6");
  writePreference("CopyrightYear", "2026");
  EXPECT_EQ(engine->GetVersionString(), "Velmor Quenhardt USB Driver V3.1.6");
  EXPECT_EQ(engine->GetCopyrightString(), "Copyright (c) 2026 Velmor Quenhardt Corporation.");
  // A value of 200 characters is too long to be read, and the whole line is then empty rather than
  // cut.
  writePreference("version", std::string(200, '9').c_str());
  EXPECT_EQ(engine->GetVersionString(), "");
  writePreference("version", std::string(100, '9').c_str());
  // 100 characters can be read, but with the 29 in front of them the line would have 129, so it is
  // cut to 127.
  EXPECT_EQ(engine->GetVersionString().size(), 127u);
}

TEST_F(EngineTest, AfterTheLastDeviceLeavesTheListIsEmpty) {
  start({"TK3"});
  ASSERT_EQ(init(), 0);
  unplug(0);
  // Called directly because the main loop is not run here, so no event would tell the engine about
  // the unplugging.
  EXPECT_EQ(advancingAround([&] { return engine->DeviceChange(); }), 0);
  EXPECT_EQ(engine->GetDeviceNum(), 0u);
  // Index 0 was valid a moment ago; the getters must now fall back to their defaults rather than
  // use the departed device.
  EXPECT_EQ(engine->GetDeviceModelID(0), 0);
  EXPECT_STREQ(engine->GetDeviceName(0)->UTF8String(), "----");
  EXPECT_FALSE(engine->IsAudioActive(0));
}

}  // namespace

}  // namespace cptest
