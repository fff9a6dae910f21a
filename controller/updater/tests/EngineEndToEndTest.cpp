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

class EngineEndToEnd : public EngineRig {
 protected:
  // The updater's sequence: check, choose the areas, update, leave.
  void runUpdate(const char* file, uint64_t limitMs = 600'000) {
    bool left = false;
    bool updating = false;
    onEvent = [&, this](CommandManager& engine) {
      const EngineEvent& last = events.back();
      if (last.error) return;
      if (engine.currentTask() == 0 && last.id == 1 && !updating) {
        updating = true;
        engine.calc_update_area_and_update_mode();
        if (engine.isUpdateProg()) later(engine, 1);
      } else if (engine.currentTask() == 1 && last.id == 10 && !last.error) {
        later(engine, 2);
      } else if (engine.currentTask() == 2 && last.id == 1) {
        left = true;
      }
    };
    run(
        [&](CommandManager& engine) {
          ASSERT_TRUE(engine.createUpdateData(QString::fromStdString(udf(file))));
          engine.startTask(0);
        },
        [&] { return left; }, limitMs);
    EXPECT_TRUE(left);
  }

  // As the user's answer does: after the signal, from the main loop.
  static void later(CommandManager& engine, int task) {
    QTimer::singleShot(0, &engine, [&engine, task] { engine.startTask(task); });
  }

  // Every flagged area's sectors are in the mixer's flash as in the file.
  void expectFlashHolds(const char* file, const std::vector<std::string>& types) {
    UpdateFile expected;
    ASSERT_TRUE(expected.createData(QString::fromStdString(udf(file)), nullptr));
    for (int a = 0; a < expected.areaCount(); ++a) {
      const UFAreaData* area = expected.area(a);
      const std::string type = area->type().toStdString();
      if (std::find(types.begin(), types.end(), type) == types.end()) continue;
      for (int s = 0; s < area->sectorCount(); ++s) {
        const UFSector* sector = area->sector(s);
        const auto flash = mixer().flashSector(type, sector->number());
        ASSERT_TRUE(flash.has_value()) << type << " sector " << sector->number();
        EXPECT_EQ(
            QByteArray(reinterpret_cast<const char*>(flash->data()), qsizetype(flash->size())),
            sector->data());
      }
    }
  }
};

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
  runUpdate("one-main");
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
  runUpdate("dice-and-main");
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
