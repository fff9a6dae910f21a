/*
 * Runs a CommandManager inside the simulated main loop and logs its signals as EngineEvents. run
 * builds the engine within runLoop's make step, connects the signals to the shared events list and
 * queues the start callback; the query methods then filter that list in arrival order. run does
 * not clear the list, so a second run in one test appends to it.
 */
#include "EngineRig.h"

#include <cstdio>

namespace updatertest {

void EngineRig::TearDown() {
  if (HasFailure()) {
    for (const EngineEvent& event : events) {
      std::printf("%10.3f %s%s %d %d\n", double(event.at) / 1e9,
                  event.kind == EngineEvent::Request    ? "request"
                  : event.kind == EngineEvent::Done     ? "done"
                  : event.kind == EngineEvent::Progress ? "progress"
                                                        : "sent",
                  event.error ? " failed" : "", event.id, event.value);
    }
  }
  MixerLoopRig::TearDown();
}

std::string EngineRig::udf(const char* name) {
  return std::string(UPDATER_TEST_FILES) + "/" + name + ".udf";
}

void EngineRig::run(const std::function<void(CommandManager&)>& start,
                    const std::function<bool()>& done, uint64_t limitMs) {
  std::unique_ptr<CommandManager> engine;
  const auto make = [&] {
    engine = std::make_unique<CommandManager>();
    // Handlers copy stamp because it is local to make, while engine and the callbacks taken by
    // reference outlive the loop that runLoop blocks on.
    const auto stamp = [this] { return elapsedNanos(); };
    QObject::connect(engine.get(), &CommandManager::commandRequest, [&, stamp](int id) {
      events.push_back({EngineEvent::Request, false, id, 0, stamp()});
    });
    QObject::connect(engine.get(), &CommandManager::commandDone,
                     [&, stamp](bool failed, int id, int* result) {
                       // Logged before onEvent runs, since runUpdate's handler reads events.back()
                       // as the signal it is answering.
                       events.push_back({EngineEvent::Done, failed, id, 0, stamp()});
                       if (answer) *result = answer(failed, id);
                       if (onEvent) onEvent(*engine);
                     });
    QObject::connect(engine.get(), &CommandManager::progressValueChanged, [&, stamp](int value) {
      events.push_back({EngineEvent::Progress, false, 0, value, stamp()});
    });
    QObject::connect(
        engine.get(), &CommandManager::updateDataTransmitted,
        [&, stamp](int area, int sector, int block) {
          // Sector and block share one value: sector 2, block 5 is stored as 2005, which reads
          // back unambiguously only for blocks below 1000.
          events.push_back({EngineEvent::Transmitted, false, area, sector * 1000 + block, stamp()});
        });
    // Deferred until the event loop runs, because make is called before exec.
    QTimer::singleShot(0, engine.get(), [&] { start(*engine); });
  };
  runLoop(make, done, limitMs, [&] { engine.reset(); });
}

std::vector<EngineEvent> EngineRig::dones() const {
  std::vector<EngineEvent> found;
  for (const EngineEvent& event : events) {
    if (event.kind == EngineEvent::Done) found.push_back(event);
  }
  return found;
}

int EngineRig::count(EngineEvent::Kind kind, int id, bool error) const {
  int n = 0;
  for (const EngineEvent& event : events) {
    if (event.kind == kind && event.id == id && event.error == error) ++n;
  }
  return n;
}

std::vector<int> EngineRig::progress() const {
  std::vector<int> values;
  for (const EngineEvent& event : events) {
    if (event.kind == EngineEvent::Progress) values.push_back(event.value);
  }
  return values;
}

}  // namespace updatertest
