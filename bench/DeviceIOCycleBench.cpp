// One full IO cycle of the audio server plug-in's device over the real
// kernel driver and a simulated QK20, as the audio server's IO thread makes
// it: the zero time stamp, the will-do questions, input of 512 frames behind
// the kernel's write position and output of 512 frames ahead of it. The
// "allocations" counter is the number of heap allocations per cycle, which
// must be 0; the baseline is a memcpy of the cycle's bytes. Goal: at most
// 1.3 times the baseline, no allocation.
// Measured on a Release build (CPU time, the fastest of 5 repetitions in
// one run beside the baseline, pinned to one processor; a shared 15-core
// machine at load averages of 2.6 to 3.7, nineteen runs): in the four runs
// that other work left alone, 317 to 320 ns against 256 to 262 ns, 1.21 to
// 1.25 times; over all nineteen, where other work slowed one side or both,
// 0.77 to 1.63 times, at or below 1.3 in fourteen; 0 allocations. The
// program before these mends, in the same hour: 346 to 362 ns against 250
// to 262 ns in its quiet runs (1.34 to 1.40 times).
// What is left beside the two copies is the locked instructions the cycle
// cannot drop: each of the three calls takes the IO mutex once, and the
// time stamp takes and gives back the status block's lock word; the first
// of them after a copy waits for the copy's stores to reach the cache.
// Giving the mutex up with a plain store (a waiter orders every thread
// instead), reading the status without taking the mutex again, reading no
// clock while the mute has expired, and skipping the empty second copy,
// the math library's floor and the input wait's division took some 35 ns
// off the cycle.
// Earlier: the IO mutex told the clock of every unlock and an input read
// took it three times: 689 ns against 270 ns (2.55 times); with the clock
// told only while a thread waits and one hold per read, 365 to 385 ns
// against 266 to 272 ns (1.34 to 1.41 times) on a quiet machine.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtime's hook for every allocation it serves.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

#include "DeviceFixture.h"

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

[[maybe_unused]] void* Allocate(std::size_t size) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1);
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}

constexpr UInt32 kFrames = 512;
constexpr UInt32 kFrameBytes = 8 * 4;

// The device tests' computer, driven outside a test.
class Rig : public halplugin_test::DeviceFixture {
 public:
  void TestBody() override {}
  void Start() {
    SetUp();
    plugQK20(0, {48000, 44100}, {24});
    makeDevice();
    activate();
    startIO();
    platform::clock::advance(100 * halplugin_test::kMs);
  }
  void Stop() { TearDown(); }
  VQUSBAudioDevice& Device() { return *device; }
};

void BM_DeviceIOCycle(benchmark::State& state) {
  Rig rig;
  rig.Start();
  VQUSBAudioDevice& device = rig.Device();
  std::vector<UInt8> input(kFrames * kFrameBytes);
  std::vector<UInt8> output(kFrames * kFrameBytes, 0x33);
  // The clock stands still: the kernel's write position does too.
  Float64 zero = 0;
  UInt64 hostTime = 0;
  UInt64 seed = 0;
  device.GetZeroTimeStamp(zero, hostTime, seed);
  AudioServerPlugInIOCycleInfo cycle{};
  cycle.mInputTime.mSampleTime = zero + 2048;
  cycle.mOutputTime.mSampleTime = zero + 8192;
  gAllocations = 0;
  gCounting = true;
  for (auto _ : state) {
    device.GetZeroTimeStamp(zero, hostTime, seed);
    bool willDo = false;
    bool inPlace = false;
    device.WillDoIOOperation(kAudioServerPlugInIOOperationReadInput, willDo, inPlace);
    device.WillDoIOOperation(kAudioServerPlugInIOOperationWriteMix, willDo, inPlace);
    device.BeginIOOperation(kAudioServerPlugInIOOperationReadInput, kFrames, cycle);
    device.DoIOOperation(0, kAudioServerPlugInIOOperationReadInput, kFrames, cycle, input.data(),
                         nullptr);
    device.EndIOOperation(kAudioServerPlugInIOOperationReadInput, kFrames, cycle);
    device.DoIOOperation(0, kAudioServerPlugInIOOperationWriteMix, kFrames, cycle, output.data(),
                         nullptr);
    benchmark::ClobberMemory();
  }
  gCounting = false;
  state.counters["allocations"] =
      benchmark::Counter(double(gAllocations.load()), benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(int64_t(state.iterations()) * 2 * kFrames * kFrameBytes);
  rig.Stop();
}
BENCHMARK(BM_DeviceIOCycle);

// The cycle's two copies, ring to input buffer and output buffer to ring.
// The buffers lie in one block at page offsets of their own: on some
// processors memcpy slows down many times over when its destination lies
// just past its source modulo 4096, which two vectors allocated in turn
// happen to do.
void BM_DeviceIOCycleMemcpyBaseline(benchmark::State& state) {
  constexpr size_t kBytes = kFrames * kFrameBytes;
  constexpr size_t kPage = 4096;
  std::vector<UInt8> block(4 * kBytes + 4 * kPage, 0x5A);
  UInt8* base = block.data() + (kPage - reinterpret_cast<uintptr_t>(block.data()) % kPage);
  UInt8* ring = base;
  UInt8* input = ring + kBytes + kPage / 2;
  UInt8* output = input + kBytes + kPage / 4;
  UInt8* outputRing = output + kBytes + kPage / 2;
  for (auto _ : state) {
    std::memcpy(input, ring, kBytes);
    std::memcpy(outputRing, output, kBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 2 * kBytes);
}
BENCHMARK(BM_DeviceIOCycleMemcpyBaseline);

}  // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers own the allocator: count through their hook.
namespace {
void CountMalloc(const volatile void*, std::size_t) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1);
}
void IgnoreFree(const volatile void*) {}
const int gHooks = __sanitizer_install_malloc_and_free_hooks(CountMalloc, IgnoreFree);
}  // namespace
#else
void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}
#endif

BENCHMARK_MAIN();
