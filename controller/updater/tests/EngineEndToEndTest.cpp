// The update engine through the real bulk plug-in, the Core MIDI stand-in and
// a simulated QK20 mixer, on virtual time.
#include <CoreMIDI/CoreMIDI.h>
#include <PlatformClock/PlatformClock.h>

#include <QMutexLocker>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <thread>

#include "EngineRig.h"
#include "UFAreaData.h"
#include "UFSector.h"
#include "UpdaterProtocol.h"

namespace updatertest {
namespace {

using Kind = EngineEvent::Kind;

using EngineEndToEnd = EngineRig;

TEST_F(EngineEndToEnd, CheckFindsThePortAndReadsTheVersions) {
  prepareMixer = [](sim::SimulatedMixer& mixer) {
    mixer.setFirmwareVersion(versionRecords({{"BOOT", "V1.00"}, {"MAIN", "V1.50.6"}}));
  };
  QList<DeviceVersionEntry> versions;
  onEvent = [&](CommandManager& engine) {
    QMutexLocker locker(&engine.deviceVersionMutex());
    versions.clear();
    for (const DeviceVersionEntry* entry : engine.deviceVersions()) versions.append(*entry);
  };
  run([](CommandManager& engine) { engine.startTask(0); },
      [&] { return count(Kind::Done, 1) >= 1; }, 20'000);
  ASSERT_GE(dones().size(), 2u);
  EXPECT_EQ(dones()[0].id, 3);
  EXPECT_FALSE(dones()[0].error);
  EXPECT_EQ(dones()[1].id, 1);
  const QList<DeviceVersionEntry> expected{{"BOOT", "V1.00"}, {"MAIN", "V1.50.6"}};
  EXPECT_EQ(versions, expected);
}

// A mixer as it comes, with no versions set by the test: its records read
// as names and versions the area selection can use, and an older main
// program is chosen for writing.
TEST_F(EngineEndToEnd, DefaultMixerReportsUsableVersions) {
  QList<DeviceVersionEntry> versions;
  bool selected = false;
  onEvent = [&](CommandManager& engine) {
    if (events.back().id != 1 || events.back().error) return;
    {
      QMutexLocker locker(&engine.deviceVersionMutex());
      versions.clear();
      for (const DeviceVersionEntry* entry : engine.deviceVersions()) versions.append(*entry);
    }
    engine.calc_update_area_and_update_mode();
    selected = engine.isUpdateProg();
  };
  run(
      [](CommandManager& engine) {
        ASSERT_TRUE(engine.createUpdateData(QString::fromStdString(udf("newer-main"))));
        engine.startTask(0);
      },
      [&] { return count(Kind::Done, 1) >= 1; }, 20'000);
  const QList<DeviceVersionEntry> expected{{"BOOT", "V1.00"}, {"MAIN", "V2.10"}, {"DICE", "V1.12"}};
  EXPECT_EQ(versions, expected);
  EXPECT_TRUE(selected);
}

TEST_F(EngineEndToEnd, OneAreaUpdateWritesTheFlashAndRebootsWithTheFilesVersion) {
  prepareMixer = [](sim::SimulatedMixer& mixer) {
    mixer.setFirmwareVersion(versionRecords({{"BOOT", "V1.00"}, {"MAIN", "V1.50.6"}}));
  };
  EXPECT_TRUE(runUpdate("one-main"));
  expectFlashHolds("one-main", {"MAIN"});
  EXPECT_EQ(mixer().firmwareVersion(), versionRecords({{"BOOT", "V1.00"}, {"MAIN", "V1.50.7"}}));
  EXPECT_FALSE(mixer().inUpdateMode());
  EXPECT_EQ(count(Kind::Request, 12), 0);
  // 16 packets of the 4096-byte sector and 4 of the 1000-byte one.
  std::vector<int> expected(20);
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(progress(), expected);
}

TEST_F(EngineEndToEnd, TwoAreaUpdateSendsAllHeadersFirstAndErasesTheDiceAreaApart) {
  prepareMixer = [](sim::SimulatedMixer& mixer) {
    mixer.setFirmwareVersion(versionRecords({{"MAIN", "V1.50.7"}, {"DICE", "V1.0.3"}}));
  };
  EXPECT_TRUE(runUpdate("dice-and-main"));
  expectFlashHolds("dice-and-main", {"DICE", "MAIN"});
  EXPECT_EQ(mixer().firmwareVersion(), versionRecords({{"MAIN", "V1.50.7"}, {"DICE", "V1.1.0"}}));
  EXPECT_EQ(count(Kind::Request, 12), 1);
  EXPECT_EQ(count(Kind::Request, 5), 2);
  EXPECT_EQ(count(Kind::Request, 13), 1);
  EXPECT_EQ(count(Kind::Request, 14), 1);
  EXPECT_EQ(count(Kind::Request, 9), 2);
}

// The device layer's active sense keeps going to the mixer from a client of
// its own while the update's big messages go out in 256-byte pieces: no
// piece of one may land inside the other. It comes far more often here than
// its usual second, so that it meets the update's messages.
TEST_F(EngineEndToEnd, ActiveSenseFromAnotherSenderDoesNotBreakIntoTheUpdatesMessages) {
  prepareMixer = [](sim::SimulatedMixer& mixer) {
    mixer.setFirmwareVersion(versionRecords({{"BOOT", "V1.00"}, {"MAIN", "V1.50.6"}}));
  };
  // The mixer's MIDI destination: its location, model position 1, port 1.
  constexpr uint64_t kSenseEvery = 3'000'000;
  constexpr MIDIUniqueID kDestination = MIDIUniqueID(kMixerLocation | 0x100 | 0x10 | 0x2);
  std::mutex mutex;
  std::condition_variable stopped;
  bool stop = false;
  std::thread sender;
  beforeTask = [&](int task) {
    if (task != 1 || sender.joinable()) return;
    sender = std::thread([&] {
      MIDIClientRef client = 0;
      MIDIPortRef port = 0;
      MIDIClientCreate(CFSTR("active sense"), nullptr, nullptr, &client);
      MIDIOutputPortCreate(client, CFSTR("out"), &port);
      const uint8_t sense[] = {0xF0, UpdaterProtocol::kMakerId, 0x10, 0x3E, 0x14, 0x00, 0x04, 0x01,
                               0xF7};
      std::unique_lock lock(mutex);
      while (!platform::clock::waitFor(lock, stopped, kSenseEvery, [&] { return stop; })) {
        MIDIObjectRef destination = 0;
        if (MIDIObjectFindByUniqueID(kDestination, &destination, nullptr) != noErr) continue;
        uint32_t words[16] = {};
        auto* list = reinterpret_cast<MIDIPacketList*>(words);
        MIDIPacketListAdd(list, sizeof words, MIDIPacketListInit(list), 0, sizeof sense, sense);
        MIDISend(port, MIDIEndpointRef(destination), list);
      }
      MIDIClientDispose(client);
    });
  };
  const bool left = runUpdate("one-main", [&] {
    if (count(Kind::Done, 10) > 0) {
      std::lock_guard lock(mutex);
      stop = true;
      platform::clock::notifyAll(stopped);
    }
    return false;
  });
  {
    std::lock_guard lock(mutex);
    stop = true;
    platform::clock::notifyAll(stopped);
  }
  if (sender.joinable()) sender.join();
  EXPECT_TRUE(left);
  expectFlashHolds("one-main", {"MAIN"});
  EXPECT_EQ(mixer().interleavedMessages(), 0u);
}

}  // namespace
}  // namespace updatertest
