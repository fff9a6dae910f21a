// The audio server plug-in's copies between the host's buffers and a kernel
// ring, for cycles of 32 and 512 frames of 8 channels of 4 bytes: whole
// frames in and out (the output with its extension mirror, starting so that
// the cycle crosses the ring's end), and two-channel slices in and out;
// each beside one memcpy of the same bytes. Goal: at most 1.3 times the
// memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "VQUSBAudioRing.h"

namespace {

constexpr UInt32 kRingFrames = 19200;
constexpr UInt32 kFrameBytes = 8 * 4;
constexpr UInt32 kExtensionBytes = 1140 * kFrameBytes;
constexpr UInt32 kSliceBytes = 2 * 4;
constexpr UInt32 kSliceOffset = 2 * kSliceBytes;

struct Ring {
  std::vector<UInt8> bytes = std::vector<UInt8>(kRingFrames * kFrameBytes + kExtensionBytes, 0x5A);
  VQUSBAudioRing ring{bytes.data(), kRingFrames, kFrameBytes, kExtensionBytes};
};

// A start that makes the cycle cross the ring's end.
UInt32 Crossing(UInt32 frames) {
  return kRingFrames - frames / 2;
}

void BM_WholeFramesIn(benchmark::State& state) {
  const UInt32 frames = UInt32(state.range(0));
  Ring ring;
  std::vector<UInt8> buffer(frames * kFrameBytes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ring.ring.ReadFrames(Crossing(frames), frames, buffer.data()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * frames * kFrameBytes);
}
BENCHMARK(BM_WholeFramesIn)->Arg(32)->Arg(512);

// Output at frame 0: the cycle also lands in the extension mirror.
void BM_WholeFramesOut(benchmark::State& state) {
  const UInt32 frames = UInt32(state.range(0));
  Ring ring;
  std::vector<UInt8> buffer(frames * kFrameBytes, 0x33);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ring.ring.WriteFrames(0, frames, buffer.data()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * frames * kFrameBytes);
}
BENCHMARK(BM_WholeFramesOut)->Arg(32)->Arg(512);

void BM_WholeFramesMemcpyBaseline(benchmark::State& state) {
  const UInt32 frames = UInt32(state.range(0));
  Ring ring;
  std::vector<UInt8> buffer(frames * kFrameBytes);
  for (auto _ : state) {
    std::memcpy(buffer.data(), ring.bytes.data(), buffer.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * frames * kFrameBytes);
}
BENCHMARK(BM_WholeFramesMemcpyBaseline)->Arg(32)->Arg(512);

void BM_SlicesIn(benchmark::State& state) {
  const UInt32 frames = UInt32(state.range(0));
  Ring ring;
  std::vector<UInt8> buffer(frames * kSliceBytes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ring.ring.ReadSlices(Crossing(frames), frames, kSliceOffset, kSliceBytes, buffer.data()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * frames * kSliceBytes);
}
BENCHMARK(BM_SlicesIn)->Arg(32)->Arg(512);

void BM_SlicesOut(benchmark::State& state) {
  const UInt32 frames = UInt32(state.range(0));
  Ring ring;
  std::vector<UInt8> buffer(frames * kSliceBytes, 0x33);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ring.ring.WriteSlices(0, frames, kSliceOffset, kSliceBytes, buffer.data()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * frames * kSliceBytes);
}
BENCHMARK(BM_SlicesOut)->Arg(32)->Arg(512);

void BM_SlicesMemcpyBaseline(benchmark::State& state) {
  const UInt32 frames = UInt32(state.range(0));
  Ring ring;
  std::vector<UInt8> buffer(frames * kSliceBytes);
  for (auto _ : state) {
    std::memcpy(buffer.data(), ring.bytes.data(), buffer.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * frames * kSliceBytes);
}
BENCHMARK(BM_SlicesMemcpyBaseline)->Arg(32)->Arg(512);

}  // namespace

BENCHMARK_MAIN();
