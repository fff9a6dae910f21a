// CPU cost of one second of meters: 20 level and 20 decibel reports of 68
// values each, as a simulated QK20 streams them, taken by the device layer's
// whole receive path (async handler, device instance, hardware facade, meter
// controller, 68 value objects and their signals), beside the bare split +
// read of the same bytes. Each iteration is one second of the mixer's
// meters, so its time is CPU seconds per second of metering.
// Measured on a Release build (CPU time, the fastest of 5 repetitions in
// one run beside the baseline; a shared 15-core machine, two runs at load
// averages of 40 and 43): the whole path 128.6 to 128.8 us of CPU per second
// of meters against 6.5 to 7.0 us for the bare split + read of the same 40
// reports (18.5 to 19.7 times).
#include <AsyncHandler.h>
#include <Hardware.h>
#include <Instance.h>
#include <ModelInterfaces.h>
#include <PlatformClock/PlatformClock.h>
#include <benchmark/benchmark.h>
#include <sim/SimulatedMixer.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "ModelPlugIn.h"
#include "SplitAndRead.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint64_t kMs = 1'000'000;
constexpr int kReportsPerSecond = 20;

// An instance without a device port whose handler the benchmark feeds.
class FedInstance final : public Instance {
 public:
  using Instance::Instance;
  AsyncHandler* handler = nullptr;

 protected:
  IAsyncHandler* createAsyncHandler() override {
    handler = new AsyncHandler(mem());
    return handler;
  }
};

struct MeterPath {
  MeterPath() {
    IMemAPI* memApi = bundle.newInstance();
    memApi->Create();
    createModelProtocol(protocol, memApi);
    instance = std::make_unique<FedInstance>(memApi);
    instance->initialize();
    hardware = std::make_unique<Hardware>(instance.get());
    hardware->initialize();
  }
  ~MeterPath() {
    hardware->terminate();
    hardware.reset();
    deleteModelProtocol(protocol);
    instance.reset();
  }

  // One second of the QK20's meter messages, as the simulated mixer sends
  // them while the computer asks for meters and keeps up its active sense.
  Bytes oneSecondOfMeters() {
    platform::clock::useVirtualClock();
    Bytes stream;
    {
      std::mutex mutex;
      std::unique_ptr<sim::SimulatedMixer> mixer = sim::makeSimulatedMixer("QK20");
      std::vector<uint16_t> levels;
      std::vector<int16_t> db;
      for (int i = 0; i < mixer->profile().meterCount; ++i) {
        levels.push_back(uint16_t(2026 + 90 * i));
        db.push_back(int16_t(-8 * i));
      }
      mixer->setMeterValues(levels, db);
      mixer->connect([&](std::span<const uint8_t> bytes) {
        std::lock_guard lock(mutex);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
      });
      for (uint16_t command : {uint16_t(CMD_METER_START), uint16_t(CMD_ACTIVE_SENSE)}) {
        uint8_t* request = nullptr;
        uint32_t length = 0;
        if (protocol->write(request, length, command, nullptr, 0)) {
          mixer->fromHost(std::span<const uint8_t>(request, length));
          std::free(request);
        }
      }
      platform::clock::advance(0);
      {
        std::lock_guard lock(mutex);
        stream.clear();
      }
      for (int tick = 0; tick < kReportsPerSecond; ++tick) platform::clock::advance(50 * kMs);
    }
    platform::clock::useRealClock();
    return stream;
  }

  ModelPlugIn bundle{"MemAPI_QK20"};
  IModelProtocol* protocol = nullptr;
  std::unique_ptr<FedInstance> instance;
  std::unique_ptr<Hardware> hardware;
};

MeterPath& path() {
  static MeterPath shared;
  return shared;
}

void BM_OneSecondOfMetersThroughTheFacade(benchmark::State& state) {
  static const Bytes stream = path().oneSecondOfMeters();
  Velmor::IValue* first = path().hardware->getIValue(eMETER_INDEX(0), 0, false);
  for (auto _ : state) {
    path().instance->handler->notifyBulkPortEvent(stream.data(), int(stream.size()));
    benchmark::DoNotOptimize(first->getValue());
  }
  state.counters["reports"] = double(splitAndRead(*path().protocol, stream));
}
BENCHMARK(BM_OneSecondOfMetersThroughTheFacade);

void BM_OneSecondOfMetersSplitReadBaseline(benchmark::State& state) {
  static const Bytes stream = path().oneSecondOfMeters();
  for (auto _ : state) benchmark::DoNotOptimize(splitAndRead(*path().protocol, stream));
  state.counters["reports"] = double(splitAndRead(*path().protocol, stream));
}
BENCHMARK(BM_OneSecondOfMetersSplitReadBaseline);

}  // namespace

BENCHMARK_MAIN();
