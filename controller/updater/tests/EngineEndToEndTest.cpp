// The update engine through the real bulk plug-in, the Core MIDI stand-in and
// a simulated QK20 mixer, on virtual time.
#include <QMutexLocker>
#include <QTimer>
#include <algorithm>
#include <numeric>

#include "EngineRig.h"
#include "UFAreaData.h"
#include "UFSector.h"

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

}  // namespace
}  // namespace updatertest
