// The QK Controller's shell at a QK20's firmware version: the real
// qrc:/main.qml hosted as the shell tests host it (ShellRig: the bridge rig's
// simulated QK20 on virtual time, on a display with Mesa's software GL), all
// seven pages made and their accessors registered with the bridge.
//
// Bind to idle: from the firmware version value's change (its first signal,
// before the bridge's slot) to the main loop's next wait with nothing left to
// do (the dispatcher's aboutToBlock): the bridge's burst (every registered
// observer told onInstanceAdded, each looking its value up and connecting to
// it), the shell's reaction to it, and what they posted for that instant.
// The virtual clock stands still meanwhile, so no timer of the shell fires
// in between. Each iteration unplugs the mixer, plugs a new one and times its
// firmware event. Counters: "observers" (the accessor objects in the window)
// and "slot" (milliseconds in the bridge's slot, the rest being posted work).
// Baseline: the same over a root of one window with the bridge alone; the
// burst itself over 1,000 accessors without QML is controller_binding_bench's.
//
// Run: scripts/with-xvfb <test stage>/Applications/DeviceTest.app/Contents/MacOS/shell_bind_bench
//
// Measured on a Release build (wall time, the fastest of 5 repetitions of
// ten binds in one run beside the baseline; a shared 15-core machine, two
// runs at load averages of 35 and 43):
//   main.qml       1,365 observers  56.7 - 70.2 ms to idle, 38.5 - 45.2 ms of it in the slot
//   bridge alone       0 observers  0.048 - 0.052 ms to idle, 0.75 - 0.86 us in the slot
// Two thirds of the bind is the bridge's slot, nearly all of it the
// shell's reaction, which runs in it as the bridge's signal is emitted (the
// burst itself, 1,000 accessors, takes 0.86 ms in controller_binding_bench);
// the rest is the bindings and polish requests the accessors' new values
// posted.
#include <HardwareWrapper.h>
#include <MyValue.h>
#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QPointer>
#include <chrono>
#include <memory>

#include "GlDriverPreload.h"
#include "ShellRig.h"

namespace {

using Clock = std::chrono::steady_clock;
using devicetest::kMs;
using devicetest::runFor;
using devicetest::runUntil;

constexpr int kStatusFirmwareVersion = 1;

double msBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// One bind as the main thread lives it.
struct BindTimes {
  Clock::time_point event;
  Clock::time_point slotDone;
  Clock::time_point idle;
  bool seen = false;
  bool idleSeen = false;
};

class HostedShell : public apptest::ShellTest {
 public:
  void TestBody() override {}

  explicit HostedShell(const QUrl& root) {
    SetUp();
    mixer_ = plugMixer("QK20");
    startShell(root);
    bridge_ = ParameterModelBridge::instance();
    if (shell() == nullptr || bridge_ == nullptr) return;
    devicetest::onMainAdvancing([&] {
      QObject::connect(bridge_, &ParameterModelBridge::instanceAddRemovedSignals, bridge_,
                       [this] { watchFirmwareValue(); });
      QObject::connect(QAbstractEventDispatcher::instance(),
                       &QAbstractEventDispatcher::aboutToBlock, bridge_, [this] {
                         if (times_.seen && !times_.idleSeen) {
                           times_.idle = Clock::now();
                           times_.idleSeen = true;
                         }
                       });
    });
    // The splash, the start-up check and the page set's first visit over.
    ok = runUntil([&] { return bridge_->instanceValid() && times_.idleSeen; });
    settle();
  }
  ~HostedShell() override { TearDown(); }

  // The mixer unplugged and a new one plugged in, through to the loop's
  // first wait after its firmware event; false when it never came.
  bool rebind() {
    unplug(bulktest::kLocation);
    if (!runUntil([&] { return !bridge_->instanceValid(); })) return false;
    settle();
    // The old mixer's audio device goes before the new one's comes.
    mixer_ = devicetest::PluggedMixer{};
    times_ = BindTimes{};
    mixer_ = plugMixer("QK20");
    const bool bound = runUntil([&] { return times_.idleSeen; });
    settle();
    return bound;
  }

  // The registered observers among the window's objects.
  size_t observers() const {
    size_t count = 0;
    for (QObject* object : shell()->findChildren<QObject*>()) {
      if (dynamic_cast<IParameterModelObserver*>(object) != nullptr) ++count;
    }
    return count;
  }

  const BindTimes& times() const { return times_; }
  bool ok = false;

 private:
  // The fades and the reloads that follow a bind or an unbind.
  static void settle() { runFor(3000 * kMs); }

  // At the bind, before the version is in: the firmware value's first
  // signal comes before the bridge's slot, its second after it.
  void watchFirmwareValue() {
    auto* hardware = bridge_->findChild<HardwareWrapper*>(QString(), Qt::FindDirectChildrenOnly);
    auto* value =
        hardware != nullptr
            ? dynamic_cast<MyValue*>(hardware->getIValue(eSTATUS_INDEX(kStatusFirmwareVersion), 0))
            : nullptr;
    if (value == nullptr || value == watched_) return;
    watched_ = value;
    QObject::connect(value, &MyValue::notifyChange1, bridge_, [this] {
      if (times_.seen) return;
      times_.event = Clock::now();
      times_.seen = true;
    });
    QObject::connect(value, &MyValue::notifyChange, bridge_, [this] {
      if (times_.seen && times_.slotDone == Clock::time_point{}) times_.slotDone = Clock::now();
    });
  }

  devicetest::PluggedMixer mixer_;
  ParameterModelBridge* bridge_ = nullptr;
  QPointer<MyValue> watched_;
  BindTimes times_;
};

void bindToIdle(benchmark::State& state, const char* root) {
  HostedShell host{QUrl(QString::fromUtf8(root))};
  if (!host.ok) {
    state.SkipWithError("the shell did not bind its QK20");
    return;
  }
  double slotMs = 0;
  for (auto _ : state) {
    if (!host.rebind()) {
      state.SkipWithError("no firmware event after the mixer came back");
      return;
    }
    state.SetIterationTime(msBetween(host.times().event, host.times().idle) / 1000);
    slotMs += msBetween(host.times().event, host.times().slotDone);
  }
  state.counters["observers"] = double(host.observers());
  state.counters["slot"] = benchmark::Counter(slotMs, benchmark::Counter::kAvgIterations);
}

void BM_BindToIdle_MainQml(benchmark::State& state) {
  bindToIdle(state, "qrc:/main.qml");
}
BENCHMARK(BM_BindToIdle_MainQml)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_BindToIdle_BridgeAloneBaseline(benchmark::State& state) {
  bindToIdle(state, "qrc:/bench/BridgeAloneRoot.qml");
}
BENCHMARK(BM_BindToIdle_BridgeAloneBaseline)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  runWithTheGlDriverPreloaded(argv);
  qputenv("QSG_RENDER_LOOP", "basic");
  auto application = apptest::makeShellApplication(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  application.reset();
  return 0;
}
