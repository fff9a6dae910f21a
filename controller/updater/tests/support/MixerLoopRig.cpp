/*
 * Drives a Qt main loop against a simulated mixer on virtual time, with two threads that hand over
 * to each other. The driver thread switches the clock, waits until the main thread has built
 * everything, then advances time in 1 ms steps; the main thread runs the event loop, where a timer
 * polls done(). After the loop ends the driver keeps the clock moving until no reboot is left, and
 * only then does the main thread take the clock over, call unmake and tear the computer down.
 */
#include "MixerLoopRig.h"

#include <PlatformClock/PlatformClock.h>
#include <PlatformQt/ClockEventDispatcher.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

#include "StagedBulkPlugIn.h"

namespace clk = platform::clock;

namespace updatertest {

namespace {

constexpr uint64_t kMs = 1'000'000;
// One root for the process: the platform's USB library keeps the root it was
// first opened under.
TemporaryRoot& root() {
  static TemporaryRoot* shared = [] {
    auto* made = newProcessRoot();
    stageBulkPlugIn(*made);
    return made;
  }();
  return *shared;
}

}  // namespace

std::string versionRecords(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string records;
  for (const auto& [name, version] : entries) {
    std::string field = name;
    // Cuts as well as pads: MAIN gains four zero bytes, while a longer name keeps its first eight.
    field.resize(8, '\0');
    records += field;
    field = version;
    field.resize(8, '\0');
    records += field;
  }
  return records;
}

void MixerLoopRig::SetUp() {
  ASSERT_FALSE(root().path().empty());
}

void MixerLoopRig::TearDown() {
  mixer_.reset();
}

std::unique_ptr<QCoreApplication> MixerLoopRig::makeApplication(int& argc, char** argv) {
  return std::make_unique<QCoreApplication>(argc, argv);
}

uint64_t MixerLoopRig::elapsedNanos() const {
  return clk::nowNanos() - startedAt_;
}

void MixerLoopRig::runLoop(const std::function<void()>& make, const std::function<bool()>& done,
                           uint64_t limitMs, const std::function<void()>& unmake) {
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
    // Pending reboots hold the loop below open even after done() held, but the limit ends it in
    // either case.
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
  // startedAt_ below must be a virtual reading, so the driver's switch of the clock comes first.
  clockReady.get_future().wait();
  // Qt accepts a main-thread dispatcher only before the application object exists, and takes
  // ownership of it.
  QCoreApplication::setEventDispatcher(new platform::qt::ClockEventDispatcher);
  // QCoreApplication keeps references to argc and argv, so they are declared outside its block to
  // outlive it.
  int argc = 1;
  char name[] = "mixer_loop_test";
  char* argv[] = {name, nullptr};
  {
    const std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv);
    startedAt_ = clk::nowNanos();
    sim::Machine machine;
    machine.writesBulkModels = true;
    machine.bulkModels = {model.empty() ? std::string("QK20") : model};
    if (!model.empty()) {
      machine.devices.push_back(
          {.model = model, .locationID = kMixerLocation, .serialNumber = {}, .speed = 2});
    }
    std::string error;
    computer_ = sim::SimulatedComputer::start(machine, error);
    if (computer_ == nullptr) {
      ADD_FAILURE() << error;
      // Returning would destroy driver while it is still joinable, which ends the process too.
      std::abort();
    }
    if (!model.empty()) {
      mixer_ = std::dynamic_pointer_cast<sim::SimulatedMixer>(
          computer_->midiPorts(kMixerLocation).at(0));
      mixer_->setBusDropHandler([this, &rebooting] {
        // Counted before the thread starts, so the driver cannot see zero in between and stop the
        // clock.
        ++rebooting;
        // With rebootsMs {500, 3000}, the third reboot falls back to rebootMs.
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
    }
    {
      make();
      QTimer watch;
      QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!finished && done()) finished = true;
      });
      watch.start(5);
      appReady.set_value();
      app->exec();
      loopEnded = true;
      watch.stop();
      {
        std::unique_lock lock(driverMutex);
        clk::wait(lock, driverEnded, [&] { return driverDone; });
      }
      driver.join();
      // The main thread drives the clock now, so it may join the threads of
      // what make() made.
      clk::advance(0);
      unmake();
    }
    // These threads use computer_, so they are joined before it is reset.
    for (std::thread& reboot : reboots_) reboot.join();
    reboots_.clear();
    // The handler refers to the local rebooting, while mixer_ outlives this call so that tests can
    // read its flash afterwards.
    if (mixer_ != nullptr) mixer_->setBusDropHandler({});
    computer_.reset();
  }
  clk::useRealClock();
}

}  // namespace updatertest
