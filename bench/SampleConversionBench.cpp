// The audio family front-end's sample conversions for each bit width, both
// directions, beside memcpy of the same output bytes: the integer samples
// for float to integer, the floats for integer to float. Goal: each
// conversion at least 0.3 times memcpy's bandwidth of its output bytes.
// MEASURED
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
// bytes per sample (4 for integer to float).
void BM_OutputMemcpyBaseline(benchmark::State& state) {
  const auto bytes = static_cast<UInt32>(state.range(0));
  const std::vector<UInt8> source(kSamples * bytes, 0x5A);
  std::vector<UInt8> copy(kSamples * bytes);
  for (auto _ : state) {
    std::memcpy(copy.data(), source.data(), copy.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  report(state, bytes);
}

BENCHMARK(BM_OutputMemcpyBaseline)->Arg(1)->Arg(2)->Arg(3)->Arg(4);
BENCHMARK(BM_FloatToInteger)->Arg(8)->Arg(16)->Arg(24)->Arg(32);
BENCHMARK(BM_IntegerToFloat)->Arg(8)->Arg(16)->Arg(24)->Arg(32);

}  // namespace

BENCHMARK_MAIN();
