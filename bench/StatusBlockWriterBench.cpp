// The kernel's time-stamp writer against a reader thread that reads the
// pair as the audio server plug-in does (lock word from free to user, two
// copies, back to free). Reported: writes per second, the worst time one
// write took, the writes that found the word held past the bound (those
// stamps are parked), and the reader's worst wait for the word. The
// baseline is the same two stores and loads without the lock word, so the
// ratio is the price of the word.
// Measured on a Release build (real time a write, the fastest of 5
// repetitions in one run beside the baseline; a shared 15-core machine, two
// runs at load averages of 34 and 35): 128 to 381 ns against 83 to 121 ns
// without the word (1.06 and 4.6 times); worst write and worst read wait 2
// to 21 ms in either, the writer or reader thread put off the processor;
// 2.5 to 20.9 thousand of 1.4 to 4.4 million writes parked a repetition.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "USDStatusBlock.h"
#include "VelmorUSBAudioStatusBlockWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

void pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// The plug-in's side, until told to stop; answers its worst wait in ns.
struct Reader {
  USDStatusBlock* block;
  bool locked;
  std::atomic<bool> stop{false};
  std::atomic<long long> worstWaitNanos{0};
  std::atomic<UInt64> reads{0};

  void run() {
    long long worst = 0;
    UInt64 count = 0;
    UInt64 sink = 0;
    while (!stop.load(std::memory_order_relaxed)) {
      const Clock::time_point begin = Clock::now();
      if (locked) {
        UInt32 expected = kUSDLockFree;
        while (!__atomic_compare_exchange_n(&block->spinLock, &expected, kUSDLockUser, false,
                                            __ATOMIC_SEQ_CST, __ATOMIC_RELAXED)) {
          expected = kUSDLockFree;
          pause();
        }
      }
      worst = std::max<long long>(
          worst,
          std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - begin).count());
      sink += __atomic_load_n(&block->sampleTime, __ATOMIC_RELAXED);
      sink += __atomic_load_n(&block->hostTimeNanos, __ATOMIC_RELAXED);
      if (locked) {
        UInt32 expected = kUSDLockUser;
        __atomic_compare_exchange_n(&block->spinLock, &expected, kUSDLockFree, false,
                                    __ATOMIC_SEQ_CST, __ATOMIC_RELAXED);
      }
      ++count;
    }
    benchmark::DoNotOptimize(sink);
    worstWaitNanos = worst;
    reads = count;
  }
};

void report(benchmark::State& state, long long worstWrite, UInt64 parked, Reader& reader) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["write_worst_ns"] = static_cast<double>(worstWrite);
  state.counters["writes_parked"] = static_cast<double>(parked);
  state.counters["reader_worst_wait_ns"] = static_cast<double>(reader.worstWaitNanos.load());
  state.counters["reads"] = static_cast<double>(reader.reads.load());
}

void BM_WriteTimeStampUnderTheLockWord(benchmark::State& state) {
  alignas(64) USDStatusBlock block{};
  Reader reader{&block, true};
  std::thread thread([&] { reader.run(); });
  long long worst = 0;
  UInt64 parked = 0;
  UInt64 host = 0;
  for (auto _ : state) {
    const Clock::time_point begin = Clock::now();
    if (!VelmorUSBAudioStatusBlockWriter::writeTimeStamp(&block, ++host, true, 19200)) ++parked;
    worst = std::max<long long>(
        worst, std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - begin).count());
  }
  reader.stop = true;
  thread.join();
  report(state, worst, parked, reader);
}
BENCHMARK(BM_WriteTimeStampUnderTheLockWord)->UseRealTime();

// Baseline: the same stores with no lock word, the reader with none either.
void BM_WriteWithoutTheLockWord(benchmark::State& state) {
  alignas(64) USDStatusBlock block{};
  Reader reader{&block, false};
  std::thread thread([&] { reader.run(); });
  long long worst = 0;
  UInt64 host = 0;
  for (auto _ : state) {
    const Clock::time_point begin = Clock::now();
    __atomic_store_n(&block.hostTimeNanos, ++host, __ATOMIC_RELAXED);
    __atomic_store_n(&block.sampleTime,
                     __atomic_load_n(&block.sampleTime, __ATOMIC_RELAXED) + 19200,
                     __ATOMIC_RELAXED);
    worst = std::max<long long>(
        worst, std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - begin).count());
  }
  reader.stop = true;
  thread.join();
  report(state, worst, 0, reader);
}
BENCHMARK(BM_WriteWithoutTheLockWord)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
