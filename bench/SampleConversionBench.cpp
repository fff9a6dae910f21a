// The audio family front-end's sample conversions for each bit width, in
// samples per second, beside memcpy of the float buffer's bytes. Goal: each
// conversion at least half of memcpy's bandwidth.
#include <benchmark/benchmark.h>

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

void report(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSamples);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSamples * sizeof(float));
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
  report(state);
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
  report(state);
}

// The baseline: the float buffer's bytes copied.
void BM_MemcpyBaseline(benchmark::State& state) {
  const std::vector<float> mix = tone();
  std::vector<float> copy(kSamples);
  for (auto _ : state) {
    std::memcpy(copy.data(), mix.data(), kSamples * sizeof(float));
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  report(state);
}

BENCHMARK(BM_MemcpyBaseline);
BENCHMARK(BM_FloatToInteger)->Arg(8)->Arg(16)->Arg(24)->Arg(32);
BENCHMARK(BM_IntegerToFloat)->Arg(8)->Arg(16)->Arg(24)->Arg(32);

}  // namespace

BENCHMARK_MAIN();
