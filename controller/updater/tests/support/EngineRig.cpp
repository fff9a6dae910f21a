#include "EngineRig.h"

#include <PlatformClock/PlatformClock.h>
#include <PlatformQt/ClockEventDispatcher.h>

#include <QCoreApplication>
#include <QTimer>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>

#include "TemporaryRoot.h"

namespace clk = platform::clock;

namespace updatertest {

namespace {

constexpr uint64_t kMs = 1'000'000;
const char* const kUSBFamily = "/System/Library/Extensions/IOUSBFamily.kext";
const char* const kBulkBundle =
    "/Library/Extensions/VelmorQuenhardtUSBAudio.kext/Contents/PlugIns/"
    "VelmorQuenhardtUSBBulk.bundle";

// One root for the process: the platform's USB library keeps the root it was
// first opened under.
TemporaryRoot& root() {
  static TemporaryRoot* shared = [] {
    auto* made = new TemporaryRoot;
    made->copyIn(std::string(VELMOR_STAGE_DIR) + kUSBFamily, kUSBFamily);
    made->copyIn(USBBULK_BUNDLE_DIR, kBulkBundle);
    return made;
  }();
  return *shared;
}

}  // namespace

std::string versionRecords(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string records;
  for (const auto& [name, version] : entries) {
    std::string field = name;
    field.resize(8, '\0');
    records += field;
    field = version;
    field.resize(8, '\0');
    records += field;
  }
  return records;
}

void EngineRig::SetUp() {
  ASSERT_FALSE(root().path().empty());
}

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
  mixer_.reset();
}

std::string EngineRig::udf(const char* name) {
  return std::string(UPDATER_TEST_FILES) + "/" + name + ".udf";
}

void EngineRig::run(const std::function<void(CommandManager&)>& start,
                    const std::function<bool()>& done, uint64_t limitMs) {
  std::promise<void> clockReady;
  std::promise<void> appReady;
  std::atomic<bool> finished{false};
  std::atomic<int> rebooting{0};
  std::atomic<bool> loopEnded{false};
  // The main thread waits for the driver on the clock, not in a join, while
  // the driver may still need it to settle.
  std::mutex driverMutex;
  std::condition_variable driverEnded;
  bool driverDone = false;
  const std::thread::id mainThread = std::this_thread::get_id();
  std::thread driver([&] {
    clk::useVirtualClock();
    clockReady.set_value();
    appReady.get_future().wait();
    clk::waitForThread(mainThread);
    const uint64_t limit = clk::nowNanos() + limitMs * kMs;
    while ((!finished || rebooting > 0) && clk::nowNanos() < limit) clk::advance(kMs);
    QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
    // Events ahead of the quit may still pause on the clock, and leftover
    // reboots still sleep on it.
    while (!loopEnded || rebooting > 0) clk::advance(kMs);
    std::lock_guard lock(driverMutex);
    driverDone = true;
    clk::notifyAll(driverEnded);
  });
  clockReady.get_future().wait();
  QCoreApplication::setEventDispatcher(new platform::qt::ClockEventDispatcher);
  int argc = 1;
  char name[] = "updater_engine_test";
  char* argv[] = {name, nullptr};
  {
    QCoreApplication app(argc, argv);
    startedAt_ = clk::nowNanos();
    sim::Machine machine;
    machine.writesBulkModels = true;
    machine.bulkModels = {"QK20"};
    machine.devices.push_back(
        {.model = "QK20", .locationID = kMixerLocation, .serialNumber = {}, .speed = 2});
    std::string error;
    computer_ = sim::SimulatedComputer::start(machine, error);
    if (computer_ == nullptr) {
      ADD_FAILURE() << error;
      std::abort();
    }
    mixer_ =
        std::dynamic_pointer_cast<sim::SimulatedMixer>(computer_->midiPorts(kMixerLocation).at(0));
    mixer_->setBusDropHandler([this, &rebooting] {
      ++rebooting;
      uint64_t offMs = rebootMs;
      if (!rebootsMs.empty()) {
        offMs = rebootsMs.front();
        rebootsMs.pop_front();
      }
      reboots_.emplace_back([this, &rebooting, offMs] {
        computer_->reconnect(kMixerLocation, offMs * kMs);
        --rebooting;
      });
    });
    if (prepareMixer) prepareMixer(*mixer_);
    {
      auto engine = std::make_unique<CommandManager>();
      const auto stamp = [this] { return clk::nowNanos() - startedAt_; };
      QObject::connect(engine.get(), &CommandManager::commandRequest, [&, stamp](int id) {
        events.push_back({EngineEvent::Request, false, id, 0, stamp()});
      });
      QObject::connect(engine.get(), &CommandManager::commandDone,
                       [&, stamp](bool failed, int id, int* result) {
                         events.push_back({EngineEvent::Done, failed, id, 0, stamp()});
                         if (answer) *result = answer(failed, id);
                         if (onEvent) onEvent(*engine);
                       });
      QObject::connect(engine.get(), &CommandManager::progressValueChanged, [&, stamp](int value) {
        events.push_back({EngineEvent::Progress, false, 0, value, stamp()});
      });
      QObject::connect(engine.get(), &CommandManager::updateDataTransmitted,
                       [&, stamp](int area, int sector, int block) {
                         events.push_back({EngineEvent::Transmitted, false, area,
                                           sector * 1000 + block, stamp()});
                       });
      QTimer watch;
      QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!finished && done()) finished = true;
      });
      watch.start(5);
      QTimer::singleShot(0, engine.get(), [&] { start(*engine); });
      appReady.set_value();
      app.exec();
      loopEnded = true;
      watch.stop();
      {
        std::unique_lock lock(driverMutex);
        clk::wait(lock, driverEnded, [&] { return driverDone; });
      }
      driver.join();
      // The main thread drives the clock now, so it may join the engine's
      // threads.
      clk::advance(0);
      engine.reset();
    }
    for (std::thread& reboot : reboots_) reboot.join();
    reboots_.clear();
    mixer_->setBusDropHandler({});
    computer_.reset();
  }
  clk::useRealClock();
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
