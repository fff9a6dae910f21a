// The audio family front-end's sample conversions for each bit width, both
// directions, beside memcpy of the same output bytes: the integer samples
// for float to integer, the floats for integer to float. Goals: float to 16,
// 24 and 32 bits and integer to float at least 0.3 times memcpy's bandwidth
// of the output bytes, float to 8 bits at least 0.2 times. The conversions
// take the widest vectors the processor has, chosen at run time: here
// AVX-512, 16 lanes.
// Measured on a Release build (CPU time, the fastest of 5 repetitions in
// one run beside the baseline, 1024 samples; a shared 15-core machine, five
// runs at load averages of 12 to 36):
//   float to 8/16/24/32 bits: 23.7 to 48.7, 31.6 to 58.5, 49.0 to 95.9 and
//   45.4 to 98.6 ns against memcpy of the output bytes 5.94 to 9.35, 11.1
//   to 17.2, 34.2 to 43.4 and 42.5 to 54.5 ns: 0.16 to 0.29, 0.27 to 0.54,
//   0.43 to 0.88 and 0.54 to 1.06 times;
//   integer to float, 8/16/24/32 bits: 31.2 to 71.0, 43.4 to 78.9, 39.2 to
//   77.7 and 36.3 to 67.5 ns against 42.5 to 54.5 ns: 0.70 to 1.36, 0.63 to
//   1.07, 0.69 to 1.21 and 0.79 to 1.31 times.
// Below a goal: float to 8 bits in two runs of five (0.16 and 0.18) and to
// 16 bits in one (0.27). The 8-bit form takes some 4 time-stamp ticks for
// each 64 samples (four loads, scales and truncations, three packs, one
// permutation, one store) where memcpy stores the 64 bytes in about one;
// independent 16-lane truncations alone measure 0.43 ticks each, so they
// are not all of it, and what else bounds it was not pinned down.
// With 8-lane vectors (AVX2), in one run at load average 16: float to
// 8/16/24/32 bits 62.6/49.1/198/128 ns against 5.57/11.6/31.2/42.5 ns
// (0.09/0.24/0.16/0.33 times), integer to float 52.2/72.1/84.7/55.5 ns
// against 42.5 ns. Float to 8 and 16 bits scale and truncate with no limits
// and no NaN test in their lanes (the saturating packs give the limits; a
// run in which a lane came out as the lowest integer is converted again with
// them); the truncation then bounds them.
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
