#pragma once
// The update engine end to end, on the mixer loop rig: a simulated QK20
// mixer, the bulk plug-in and a Qt main loop on virtual time.

#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "CommandManager.h"
#include "MixerLoopRig.h"
#include "UFAreaData.h"
#include "UFSector.h"

namespace updatertest {

// One signal of the engine, in order.
struct EngineEvent {
  enum Kind { Request, Done, Progress, Transmitted } kind;
  bool error = false;
  int id = 0;
  int value = 0;
  uint64_t at = 0;  // virtual nanoseconds since the run began
};

class EngineRig : public MixerLoopRig {
 protected:
  void TearDown() override;

  // Runs the main loop: makes the computer and the engine, calls start on the
  // main thread, then advances virtual time until done() holds (checked on
  // the main thread after every event) or limitMs of virtual time passed.
  // answer gives commandDone's out-parameter; 0 unless set.
  void run(const std::function<void(CommandManager&)>& start, const std::function<bool()>& done,
           uint64_t limitMs);

  static std::string udf(const char* name);

  // The updater's sequence: check, choose the areas, update, leave; true
  // once the leave task has read the versions. Stops early when until holds.
  bool runUpdate(const char* file, std::function<bool()> until = {}, uint64_t limitMs = 600'000) {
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
        [&] { return left || (until && until()); }, limitMs);
    return left;
  }

  // As the user's answer does: after the signal, from the main loop.
  void later(CommandManager& engine, int task) {
    QTimer::singleShot(0, &engine, [this, &engine, task] {
      if (beforeTask) beforeTask(task);
      engine.startTask(task);
    });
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

  std::vector<EngineEvent> dones() const;
  int count(EngineEvent::Kind kind, int id, bool error = false) const;
  std::vector<int> progress() const;

  // Called on every commandDone; returns the answer.
  std::function<int(bool, int)> answer;
  std::function<void(CommandManager&)> onEvent;
  // Called on the main thread before runUpdate starts task 1 or 2.
  std::function<void(int)> beforeTask;
  std::vector<EngineEvent> events;
  bool stopped = false;
};

}  // namespace updatertest
