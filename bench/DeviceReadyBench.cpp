// A QK20 made ready for the application: plugged into the simulated
// computer, found by the real bulk plug-in, given its device instance and
// hardware facade, and synchronised (the mixer's whole memory, dirty flags,
// port status, firmware version and model id answered). Wall time counts the
// work itself (the rig's set-up and tear-down are not timed); the counter
// virtual_ms is the virtual time the mixer needed from plug to ready. Beside
// it, the same plug up to the instance's arrival, before any synchronisation.
// Measured on a Release build (wall time, the fastest of 5 repetitions in
// one run beside the baseline; a shared 15-core machine, two runs at load
// averages of 40 and 46): ready in 20.0 ms (4.0 to 4.7 ms of CPU) against
// 19.5 to 20.4 ms (3.4 to 3.9 ms of CPU) to the instance's arrival, after
// 512 ms of virtual time against 511: the facade and the synchronisation
// add little to the discovery and binding of the device.
#include <PlatformClock/PlatformClock.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

#include "DeviceLayerRig.h"

namespace {

using namespace devicetest;

class ReadyRig : public DeviceLayerTest {
 public:
  void TestBody() override {}

  // Virtual nanoseconds from plug until ready() holds; 0 when it never does.
  uint64_t plugUntil(benchmark::State& state, const std::function<bool(ReadyRig&)>& ready) {
    state.PauseTiming();
    SetUp();
    state.ResumeTiming();
    const uint64_t start = platform::clock::nowNanos();
    mixer = plugMixer("QK20");
    startApplication();
    const bool reached = runUntil([&] { return ready(*this); });
    const uint64_t took = reached ? platform::clock::nowNanos() - start : 0;
    state.PauseTiming();
    TearDown();
    mixer = {};
    state.ResumeTiming();
    return took;
  }

  bool bound() { return app && app->bound() != nullptr; }
  bool synchronised() {
    if (app->hardware() == nullptr || !app->bound()->isAvailable()) return false;
    const std::vector<std::string>& lines = app->observer().lines;
    return std::find(lines.begin(), lines.end(),
                     "model " + std::to_string(mixer.mixer->profile().modelId)) != lines.end();
  }

  PluggedMixer mixer;
};

void report(benchmark::State& state, uint64_t virtualNanos, int64_t runs) {
  state.counters["virtual_ms"] = runs > 0 ? double(virtualNanos) / double(runs) / 1e6 : 0.0;
}

void BM_PlugToReady(benchmark::State& state) {
  ReadyRig rig;
  uint64_t total = 0;
  for (auto _ : state) total += rig.plugUntil(state, [](ReadyRig& r) { return r.synchronised(); });
  report(state, total, int64_t(state.iterations()));
}
BENCHMARK(BM_PlugToReady)->Unit(benchmark::kMillisecond);

void BM_PlugToInstanceBaseline(benchmark::State& state) {
  ReadyRig rig;
  uint64_t total = 0;
  for (auto _ : state) {
    total += rig.plugUntil(state, [](ReadyRig& r) { return r.bound(); });
  }
  report(state, total, int64_t(state.iterations()));
}
BENCHMARK(BM_PlugToInstanceBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
