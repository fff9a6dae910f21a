// Cost of the device layer's receive path: the async handler joining 2048-byte
// deliveries (the most one Core MIDI packet list carries) into messages,
// decoding and applying them, beside a bare split + read of the same bytes.
// - a QK20's full all-data dump, as the simulated mixer sends it, applied to
//   the QK20 model plug-in;
// - meter reports, counted per second;
// - one long message of growing size: its time grows linearly with its size,
//   as the handler never splits a kept message again: the first marker that
//   new bytes bring decides it.
// Goal: the all-data dump at most 3 times the bare split + read.
// Measured on a Release build (CPU time, the fastest of 5 repetitions in
// one run beside the baseline; a shared 15-core machine, three runs at load
// averages of 29 to 33): the all-data dump 16.7 to 17.7 us against 7.1 to
// 10.4 us for split and read (1.71 to 2.36 times; four more runs at load
// averages of 12 to 14 gave 1.59 to 1.99; one at 2.7, 7.91 us against
// 3.75 us, 2.11 times); meter reports 73.8 to 97.5 us
// against 28.6 to 60.8 us; the long message 44 to 58 us, 178 to 287 us and
// 0.73 to 1.14 ms at 64 KiB, 256 KiB and 1 MiB against 44 to 96 us, 273 to
// 503 us and 1.04 to 1.76 ms, linear in its size. A profile of the dump
// through the handler finds no allocation, copy or lock per delivery worth
// a percent: the model plug-in's recall is half of it, the split, the 8-bit
// unpacking and the read that the baseline does too the other half.
// Earlier figures, as the handler and the plug-in changed:
// Measured on a Release build (CPU time, median of 5 in one run, a shared
// 15-core machine under load): the all-data dump 32 to 45 us against 6.8
// to 7.7 us for split and read (4.1 to 6.6 times; it was 53 us against
// 7.1 us before the recall's look-ups were taken out of its loop); the
// long message 177 us, 456 us and 1.70 ms at 64 KiB, 256 KiB and 1 MiB
// against 75 us, 422 us and 1.68 ms, linear in its size. With the model
// plug-in's notifications reading under the lock they hold and its block
// flags located once: the all-data dump 28.7 to 29.2 us against 8.4 to 9.4 us
// (3.1 to 3.4 times, at a load average of 33); the handler itself unchanged.
// With the handler deciding a kept message by the first marker of the new
// bytes, and the model plug-in's recall reading, comparing and marking each
// element inline: the all-data dump 20.3 to 28.9 us against 7.1 to 9.4 us
// (2.4 to 3.6 times, median 2.8 of five runs at load averages of 17 to 23;
// the recall is two thirds of it); the long message 47 to 77 us, 189 to
// 347 us and 0.75 to 1.35 ms against 55 to 121 us, 223 to 543 us and 0.95
// to 2.2 ms: linear, and below the bare split + read, which scans the whole
// message for its end where the handler looks at each delivery once.
// With the model plug-in keeping a recalled format's walk: the all-data dump
// 19.7 to 35.2 us against 6.8 to 14.1 us (2.0 to 3.05 times over ten runs,
// median 2.6, load averages of 1 to 8; above 3 once, at 3.05).
// With the model plug-in walking a kept plan inline: the all-data dump 13.0
// to 17.3 us against 7.4 to 13.2 us (1.09 to 2.04 times in five runs
// interleaved with the plug-in as it was, which took 18.3 to 29.9 us
// against 7.0 to 12.5 us, 1.53 to 3.90 times, at load averages of 13 to 18).
#include <AsyncHandler.h>
#include <IMeterObserver.h>
#include <ModelInterfaces.h>
#include <PlatformClock/PlatformClock.h>
#include <benchmark/benchmark.h>
#include <sim/SimulatedMixer.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "ModelPlugIn.h"
#include "SplitAndRead.h"
#include "support/ReplyExamples.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kPiece = 2048;

class CountingMeters final : public IMeterObserver {
 public:
  void notifyMeterLvlUpdated(unsigned int* values, unsigned int count) override {
    sum += count != 0 ? values[0] : 0;
    ++reports;
  }
  void notifyMeterDbUpdated(unsigned int*, unsigned int) override { ++reports; }
  int64_t reports = 0;
  int64_t sum = 0;
};

// The QK20 plug-in of the stage tree with a handler that has no port.
struct Qk20Handler {
  Qk20Handler() : memApi(bundle.newInstance()) {
    memApi->Create();
    createModelProtocol(protocol, memApi);
    handler = std::make_unique<AsyncHandler>(memApi);
    handler->registerMeterObserver(&meters);
  }
  ~Qk20Handler() {
    handler.reset();
    deleteModelProtocol(protocol);
    memApi->Release();
  }
  void deliverInPieces(const Bytes& stream) {
    for (size_t begin = 0; begin < stream.size(); begin += kPiece) {
      const size_t length = std::min(kPiece, stream.size() - begin);
      handler->notifyBulkPortEvent(stream.data() + begin, int(length));
    }
  }

  ModelPlugIn bundle{"MemAPI_QK20"};
  IMemAPI* memApi;
  IModelProtocol* protocol = nullptr;
  std::unique_ptr<AsyncHandler> handler;
  CountingMeters meters;
};

Qk20Handler& qk20() {
  static Qk20Handler shared;
  return shared;
}

// The all-data dump a fresh QK20 sends for the plug-in's own request.
Bytes allDataDump() {
  platform::clock::useVirtualClock();
  Bytes dump;
  {
    std::mutex mutex;
    std::unique_ptr<sim::SimulatedMixer> mixer = sim::makeSimulatedMixer("QK20");
    mixer->connect([&](std::span<const uint8_t> bytes) {
      std::lock_guard lock(mutex);
      dump.insert(dump.end(), bytes.begin(), bytes.end());
    });
    uint8_t* request = nullptr;
    uint32_t length = 0;
    if (qk20().protocol->write(request, length, CMD_REQUEST_ALL_DATA, nullptr, 0)) {
      mixer->fromHost(std::span<const uint8_t>(request, length));
      std::free(request);
    }
    platform::clock::advance(0);
  }
  platform::clock::useRealClock();
  return dump;
}

Bytes meterReports(int count) {
  const Bytes levels = protocoltest::replyMessage("status 02: meter levels");
  const Bytes db = protocoltest::replyMessage("status 03: meter dB widened from 14 bits");
  Bytes stream;
  for (int i = 0; i < count; ++i) {
    stream.insert(stream.end(), levels.begin(), levels.end());
    stream.insert(stream.end(), db.begin(), db.end());
  }
  return stream;
}

// One bulk message of about the given size that no form of the protocol takes.
Bytes longMessage(size_t size) {
  Bytes message = {0xF0, protocoltest::M, 0x00, 0x3E};
  message.resize(size - 1, 0x2A);
  message.push_back(0xF7);
  return message;
}

void BM_AllDataDumpThroughHandler(benchmark::State& state) {
  static const Bytes dump = allDataDump();
  for (auto _ : state) qk20().deliverInPieces(dump);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dump.size()));
}
BENCHMARK(BM_AllDataDumpThroughHandler);

void BM_AllDataDumpSplitReadBaseline(benchmark::State& state) {
  static const Bytes dump = allDataDump();
  for (auto _ : state) benchmark::DoNotOptimize(splitAndRead(*qk20().protocol, dump));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dump.size()));
}
BENCHMARK(BM_AllDataDumpSplitReadBaseline);

constexpr int kMeterPairs = 512;

void BM_MeterReportsThroughHandler(benchmark::State& state) {
  const Bytes stream = meterReports(kMeterPairs);
  for (auto _ : state) qk20().deliverInPieces(stream);
  state.SetItemsProcessed(int64_t(state.iterations()) * 2 * kMeterPairs);
}
BENCHMARK(BM_MeterReportsThroughHandler);

void BM_MeterReportsSplitReadBaseline(benchmark::State& state) {
  const Bytes stream = meterReports(kMeterPairs);
  for (auto _ : state) benchmark::DoNotOptimize(splitAndRead(*qk20().protocol, stream));
  state.SetItemsProcessed(int64_t(state.iterations()) * 2 * kMeterPairs);
}
BENCHMARK(BM_MeterReportsSplitReadBaseline);

void BM_LongMessageThroughHandler(benchmark::State& state) {
  const Bytes message = longMessage(size_t(state.range(0)));
  for (auto _ : state) qk20().deliverInPieces(message);
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LongMessageThroughHandler)
    ->RangeMultiplier(4)
    ->Range(1 << 16, 1 << 20)
    ->Complexity(benchmark::oN);

void BM_LongMessageSplitReadBaseline(benchmark::State& state) {
  const Bytes message = longMessage(size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(splitAndRead(*qk20().protocol, message));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LongMessageSplitReadBaseline)
    ->RangeMultiplier(4)
    ->Range(1 << 16, 1 << 20)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
