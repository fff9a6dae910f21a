// The audio family front-end's sample conversions for each bit width, both
// directions, beside memcpy of the same output bytes: the integer samples
// for float to integer, the floats for integer to float. Goal: each
// conversion at least 0.3 times memcpy's bandwidth of its output bytes.
// Measured on a Release build (CPU time, median of 5 in one run, a shared
// 15-core machine under load), 1024 samples:
//   float to integer, 8/16/24/32 bits: 105/116/156/132 ns against memcpy
//   of the output bytes 11.9/24.3/46.9/57.3 ns: 0.11/0.21/0.30/0.43 times;
//   integer to float, 8/16/24/32 bits: 102/107/119/105 ns against 57.3 ns:
//   0.56/0.54/0.48/0.55 times.
// One sample at a time they took 649/985/1526/623 ns and 219/233/1609/176
// ns. The 8- and 16-bit outputs stay below the goal: memcpy writes their
// 1 and 2 KiB at the cache's store rate, while the conversion reads four
// and two times as many bytes and spends six vector operations on every
// eight samples.
// Measured again (load average 14): float to integer 111/116/163/141 ns
// against 14.0/34.5/78.3/79.1 ns (0.13/0.30/0.48/0.56 times); integer to
// float 130/117/246/158 ns against 79.1 ns (0.61/0.68/0.32/0.50 times).
// The 8-bit form already converts four vectors a step and leaves its lower
// limit to the saturating packs; its six operations on each eight samples
// (load, scale, upper limit, the NaN test and mask, the truncation) and three
// packs on each 32 make some 830 vector operations for 1024 samples, over
// 200 cycles, while memcpy stores the 1 KiB in about 35: below 0.2 times
// whatever the order. The NaN mask cannot be left out: a NaN truncates to
// the lowest integer, which the packs keep, where the clamp gives 0.
// Measured again in six runs (load averages of 1 to 17): float to 8 and 16
// bits 102 to 169 and 103 to 195 ns against 11.5 to 19.6 and 23.5 to 27.1
// ns (0.11 to 0.14 and 0.12 to 0.26 times). The two take the same time
// within each run: both spend the same five vector operations on every
// eight samples (scale, upper limit, NaN test, mask, truncation), and the
// packs and stores that differ do not count; none of the five can go, as a
// NaN and a value below the lowest integer truncate alike. At four vector
// operations a cycle 1024 samples take at least 160 cycles, while memcpy
// stores the 1 and 2 KiB in about 35 and 70: 8 bits stay below 0.25 times
// on this processor, and 16 bits reach 0.3 only when memcpy is slow.
// With the 8-, 16- and 32-bit runs scaled and truncated with no limits and
// no NaN test in their lanes (the saturating packs or an integer clamp give
// the limits; a run in which a lane came out as the lowest integer, as only
// NaN and values beyond 2^31 once scaled do, or for 8 bits a packed word of
// -32768, is converted again in the limited form), ten runs interleaved with
// the form before (load averages of 13 to 22): float to 8 bits 57 to 110 ns
// against 10.9 to 19.6 ns, 0.14 to 0.30 times (before 0.07 to 0.16); to 16
// bits 64 to 118 ns against 21.1 to 31.9 ns, 0.20 to 0.48 times, at or above
// 0.3 in seven runs (before 0.19 to 0.29); to 32 bits 0.38 to 0.66 times
// (before 0.26 to 0.54); 24 bits, whose form is unchanged, 0.16 to 0.49
// (before 0.13 to 0.81), below 0.3 in four runs: clamping its lanes as
// integers after the truncation, off the multiplier ports, and joining the
// two halves into one 32-byte store each left it where it was, so its
// packing and stores bound it; integer to float unchanged.
// Undisturbed, 8 and 16 bits take 55 to 59 and 63 to 70 ns; at times a whole
// run takes half as long again, in either form and whatever the buffers'
// places in memory (measured at eight ring offsets). The bound now is the
// truncation itself: a microbenchmark of independent vcvttps2dq gives one a
// cycle, so 1024 samples need 128 cycles, some 47 ns at the 2.7 GHz a chain
// of multiplies shows, while memcpy writes 1 KiB in 11 to 12 ns: 8 bits
// cannot pass 0.25 times on this processor, whatever the rest of the loop;
// 16 bits could reach 0.47.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "VelmorUSBAudioSampleConversion.h"

namespace {

constexpr UInt32 kChannels = 2;
constexpr UInt32 kFrames = 512;
constexpr UInt32 kSamples = kFrames * kChannels;

std::vector<float> tone() {
  std::vector<float> mix(kSamples);
  for (UInt32 i = 0; i < kSamples; ++i) mix[i] = static_cast<float>(i % 200) / 100.0f - 1.0f;
  return mix;
}

// Bytes per second are the output's.
void report(benchmark::State& state, UInt32 outputBytesPerSample) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSamples);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSamples *
                          outputBytesPerSample);
}

void BM_FloatToInteger(benchmark::State& state) {
  const auto width = static_cast<UInt32>(state.range(0));
  const std::vector<float> mix = tone();
  std::vector<UInt8> ring(kSamples * width / 8);
  for (auto _ : state) {
    VelmorUSBAudioSampleConversion::floatToInteger(mix.data(), ring.data(), 0, kFrames, kChannels,
                                                   width, kChannels * width / 8, nullptr);
    benchmark::DoNotOptimize(ring.data());
    benchmark::ClobberMemory();
  }
  report(state, width / 8);
}

void BM_IntegerToFloat(benchmark::State& state) {
  const auto width = static_cast<UInt32>(state.range(0));
  std::vector<UInt8> ring(kSamples * width / 8);
  for (size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<UInt8>(i * 37);
  std::vector<float> destination(kSamples);
  for (auto _ : state) {
    VelmorUSBAudioSampleConversion::integerToFloat(ring.data(), destination.data(), 0, kFrames,
                                                   kChannels, width, kChannels * width / 8);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  report(state, sizeof(float));
}

// The baseline: as many bytes copied as a conversion writes, given in
// bytes per sample (4 for integer to float). Source and copy lie in one
// block at page offsets of their own: on some processors memcpy slows down
// many times over when its destination lies just past its source modulo
// 4096, which two vectors allocated in turn happen to do.
void BM_OutputMemcpyBaseline(benchmark::State& state) {
  constexpr size_t kPage = 4096;
  const size_t bytes = size_t(state.range(0)) * kSamples;
  std::vector<UInt8> block(2 * bytes + 3 * kPage, 0x5A);
  UInt8* source = block.data() + (kPage - reinterpret_cast<uintptr_t>(block.data()) % kPage);
  UInt8* copy = source + bytes + kPage / 2;
  for (auto _ : state) {
    std::memcpy(copy, source, bytes);
    benchmark::DoNotOptimize(copy);
    benchmark::ClobberMemory();
  }
  report(state, static_cast<UInt32>(state.range(0)));
}

BENCHMARK(BM_OutputMemcpyBaseline)->Arg(1)->Arg(2)->Arg(3)->Arg(4);
BENCHMARK(BM_FloatToInteger)->Arg(8)->Arg(16)->Arg(24)->Arg(32);
BENCHMARK(BM_IntegerToFloat)->Arg(8)->Arg(16)->Arg(24)->Arg(32);

}  // namespace

BENCHMARK_MAIN();
