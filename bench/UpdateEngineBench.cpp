// A full-size update (4560 data packets) through the real bulk plug-in and a
// simulated mixer that answers at once, with the engine's own timing, on
// virtual time. Beside it, the protocol's floor for the same update, every
// fixed pause on its way: the first port-search tick (3 s), the first
// model-name tick (5 s), the engine's 10 ms pause after each reply and the
// bulk plug-in's 1 ms pause after each message the engine sends. Counters:
// virtual seconds of the update, the floor, and their ratio.
// Measured on a Release build (the fastest of 5 repetitions in one run
// beside the floor; a shared 15-core machine, two runs at load averages of
// 32 and 33): 69.97 virtual seconds against a floor of 67.39 (1.038 times)
// in every repetition; 0.72 to 1.29 s of wall time and 0.17 to 0.24 s of
// CPU an update; the floor's own sum 4.15 to 4.20 ms of CPU.
#include <PlatformClock/PlatformClock.h>
#include <benchmark/benchmark.h>

#include <tuple>

#include "EngineRig.h"

namespace {

class BenchRig : public updatertest::EngineRig {
 public:
  void TestBody() override {}

  // Virtual seconds from the request to enter update mode to the end of
  // the update, and the floor of that update.
  std::pair<double, double> update() {
    SetUp();
    events.clear();
    prepareMixer = [](sim::SimulatedMixer& mixer) {
      mixer.setFirmwareVersion(
          updatertest::versionRecords({{"BOOT", "V1.00"}, {"MAIN", "V1.00"}, {"DICE", "V1.00"}}));
    };
    runUpdate("full-size");
    uint64_t start = 0, end = 0;
    int replies = 0;
    int messages = 0;
    for (const updatertest::EngineEvent& event : events) {
      if (event.kind == updatertest::EngineEvent::Request && event.id == 2 && start == 0) {
        start = event.at;
      }
      if (start == 0 || end != 0) continue;
      // Every request but the port search and the area status sends one message.
      if (event.kind == updatertest::EngineEvent::Request && event.id != 3 && event.id != 8) {
        ++messages;
      }
      if (event.kind == updatertest::EngineEvent::Done) {
        // Every done but the port search's answers one reply.
        if (event.id != 3) ++replies;
        if (event.id == 10 && !event.error) end = event.at;
      }
    }
    TearDown();
    const double floor = 3.0 + 5.0 + 0.010 * replies + 0.001 * messages;
    return {double(end - start) / 1e9, floor};
  }
};

void BM_FullSizeUpdate(benchmark::State& state) {
  BenchRig rig;
  double seconds = 0, floor = 0;
  for (auto _ : state) std::tie(seconds, floor) = rig.update();
  state.counters["virtual_s"] = seconds;
  state.counters["floor_s"] = floor;
  state.counters["ratio"] = floor > 0 ? seconds / floor : 0;
}
BENCHMARK(BM_FullSizeUpdate)->Unit(benchmark::kSecond)->Iterations(1);

// Real time the rig's driver spends stepping the clock, 1 ms at a time,
// through the floor's virtual span with nothing waiting on it.
void BM_ProtocolFloorBaseline(benchmark::State& state) {
  constexpr uint64_t kFloorMs = 8'000 + 4560 * (10 + 1);
  for (auto _ : state) {
    platform::clock::useVirtualClock();
    for (uint64_t ms = 0; ms < kFloorMs; ++ms) platform::clock::advance(1'000'000);
    benchmark::DoNotOptimize(platform::clock::nowNanos());
    platform::clock::useRealClock();
  }
}
BENCHMARK(BM_ProtocolFloorBaseline);

}  // namespace

BENCHMARK_MAIN();
