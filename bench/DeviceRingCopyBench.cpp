// The audio server plug-in's copies between the host's buffers and a kernel
// ring, for cycles of 32 and 512 frames of 8 channels of 4 bytes, each
// beside a baseline that writes the same bytes:
// - whole frames in, across the ring's end, beside one memcpy of the
//   cycle's bytes; goal: at most 1.3 times the baseline;
// - whole frames out, at frame 0 (all of it lands in the extension mirror
//   too) and across the ring's end (the part at frame 0 does), beside the
//   memcpy of the cycle's bytes into the ring and of the mirrored ones
//   behind it; goal: at most 1.5 times the baseline;
// - two-channel slices in and out across the ring's end, beside a plain
//   loop that does the same strided work frame by frame, the mirror
//   included; goal: at most 1.5 times the baseline.
// Measured on a Release build (CPU time, the fastest of 5 repetitions in
// one run beside the baselines; a shared 15-core machine, two runs at load
// averages of 29 and 38), 32 and 512 frames:
//   whole frames in: 16.1 to 18.5 and 204 to 234 ns against 9.5 to 11.4 and
//   193 to 210 ns (1.62 to 1.69 and 0.97 to 1.21 times);
//   whole frames out at frame 0: 22.0 to 30.4 and 334 to 365 ns against
//   23.9 to 30.5 and 332 to 449 ns (0.72 to 1.27 and 0.81 to 1.01 times);
//   across the end: 24.8 to 33.9 and 304 to 438 ns against 18.2 to 21.1
//   and 336 to 374 ns (1.36 to 1.61 and 0.81 to 1.30 times);
//   slices in: 15.4 to 27.6 and 218 to 293 ns against 17.0 to 28.7 and 304
//   to 468 ns (0.91 to 0.96 and 0.63 to 0.72 times); slices out: 28.0 to
//   39.8 and 432 to 476 ns against 43.2 to 45.9 and 532 to 716 ns (0.65 to
//   0.87 and 0.60 to 0.89 times).
// The 32-frame copies in and across the end stay above their goals: they
// are two copies and a mirror of a few hundred bytes beside one, where a
// call's own cost shows. Earlier, median of 5 in one run, load unrecorded:
//   whole frames in: 19.4 and 292 ns against 12.2 and 326 ns (1.59 and
//   0.90 times; 32 frames across the end are two copies beside one);
//   whole frames out at frame 0: 35.9 and 684 ns against 35.0 and 679 ns
//   (1.03 and 1.01 times); across the end: 34.1 and 477 ns against 24.3
//   and 485 ns (1.40 and 0.98 times);
//   slices in: 29.7 and 420 ns against 28.1 and 384 ns (1.06 and 1.09
//   times); slices out: 44.2 and 564 ns against 35.5 and 554 ns (1.25 and
//   1.02 times).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "VQUSBAudioRing.h"

namespace {

constexpr UInt32 kRingFrames = 19200;
constexpr UInt32 kFrameBytes = 8 * 4;
constexpr UInt32 kRingBytes = kRingFrames * kFrameBytes;
constexpr UInt32 kExtensionBytes = 1140 * kFrameBytes;
constexpr UInt32 kMirroredFrames = kExtensionBytes / kFrameBytes;
constexpr UInt32 kSliceBytes = 2 * 4;
constexpr UInt32 kSliceOffset = 2 * kSliceBytes;

struct Ring {
  std::vector<UInt8> bytes = std::vector<UInt8>(kRingBytes + kExtensionBytes, 0x5A);
  VQUSBAudioRing ring{bytes.data(), kRingFrames, kFrameBytes, kExtensionBytes};
};

// A start that makes the cycle cross the ring's end.
UInt32 Crossing(UInt32 frames) {
  return kRingFrames - frames / 2;
}

// The output benchmarks' second argument: 0 starts at frame 0, 1 crosses.
UInt32 OutputStart(const benchmark::State& state) {
  return state.range(1) ? Crossing(UInt32(state.range(0))) : 0;
}

void Report(benchmark::State& state, UInt32 bytesPerFrame) {
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * bytesPerFrame);
}

void BM_WholeFramesIn(benchmark::State& state) {
  const UInt32 frames = UInt32(state.range(0));
  Ring ring;
  std::vector<UInt8> buffer(frames * kFrameBytes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ring.ring.ReadFrames(Crossing(frames), frames, buffer.data()));
    benchmark::ClobberMemory();
  }
  Report(state, kFrameBytes);
}
BENCHMARK(BM_WholeFramesIn)->Arg(32)->Arg(512);

void BM_WholeFramesInMemcpyBaseline(benchmark::State& state) {
  const UInt32 frames = UInt32(state.range(0));
  Ring ring;
  std::vector<UInt8> buffer(frames * kFrameBytes);
  for (auto _ : state) {
    std::memcpy(buffer.data(), ring.bytes.data(), buffer.size());
    benchmark::ClobberMemory();
  }
  Report(state, kFrameBytes);
}
BENCHMARK(BM_WholeFramesInMemcpyBaseline)->Arg(32)->Arg(512);

void BM_WholeFramesOut(benchmark::State& state) {
  const UInt32 frames = UInt32(state.range(0));
  const UInt32 start = OutputStart(state);
  Ring ring;
  std::vector<UInt8> buffer(frames * kFrameBytes, 0x33);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ring.ring.WriteFrames(start, frames, buffer.data()));
    benchmark::ClobberMemory();
  }
  Report(state, kFrameBytes);
}
BENCHMARK(BM_WholeFramesOut)->ArgsProduct({{32, 512}, {0, 1}});

// The cycle's bytes into the ring, and those of them at the ring's start
// once more behind its end, each as one memcpy from the buffer.
void BM_WholeFramesOutBaseline(benchmark::State& state) {
  const UInt32 frames = UInt32(state.range(0));
  const UInt32 start = OutputStart(state);
  const UInt32 first = std::min(frames, kRingFrames - start);
  const UInt32 rest = frames - first;
  Ring ring;
  std::vector<UInt8> buffer(frames * kFrameBytes, 0x33);
  UInt8* bytes = ring.bytes.data();
  for (auto _ : state) {
    std::memcpy(bytes + start * kFrameBytes, buffer.data(), first * kFrameBytes);
    if (start < kMirroredFrames) {
      std::memcpy(bytes + kRingBytes + start * kFrameBytes, buffer.data(),
                  std::min(first, kMirroredFrames - start) * kFrameBytes);
    }
    std::memcpy(bytes, buffer.data() + first * kFrameBytes, rest * kFrameBytes);
    std::memcpy(bytes + kRingBytes, buffer.data() + first * kFrameBytes,
                std::min(rest, kMirroredFrames) * kFrameBytes);
    benchmark::ClobberMemory();
  }
  Report(state, kFrameBytes);
}
BENCHMARK(BM_WholeFramesOutBaseline)->ArgsProduct({{32, 512}, {0, 1}});

void BM_SlicesIn(benchmark::State& state) {
  const UInt32 frames = UInt32(state.range(0));
  Ring ring;
  std::vector<UInt8> buffer(frames * kSliceBytes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ring.ring.ReadSlices(Crossing(frames), frames, kSliceOffset, kSliceBytes, buffer.data()));
    benchmark::ClobberMemory();
  }
  Report(state, kSliceBytes);
}
BENCHMARK(BM_SlicesIn)->Arg(32)->Arg(512);

// Frame by frame, the ring index wrapping at the ring's end.
void BM_SlicesInStridedBaseline(benchmark::State& state) {
  const UInt32 frames = UInt32(state.range(0));
  const UInt32 start = Crossing(frames);
  Ring ring;
  std::vector<UInt8> buffer(frames * kSliceBytes);
  const UInt8* bytes = ring.bytes.data();
  for (auto _ : state) {
    for (UInt32 i = 0; i < frames; ++i) {
      UInt32 index = start + i;
      if (index >= kRingFrames) index -= kRingFrames;
      std::memcpy(buffer.data() + i * kSliceBytes, bytes + index * kFrameBytes + kSliceOffset,
                  kSliceBytes);
    }
    benchmark::ClobberMemory();
  }
  Report(state, kSliceBytes);
}
BENCHMARK(BM_SlicesInStridedBaseline)->Arg(32)->Arg(512);

void BM_SlicesOut(benchmark::State& state) {
  const UInt32 frames = UInt32(state.range(0));
  Ring ring;
  std::vector<UInt8> buffer(frames * kSliceBytes, 0x33);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ring.ring.WriteSlices(Crossing(frames), frames, kSliceOffset, kSliceBytes, buffer.data()));
    benchmark::ClobberMemory();
  }
  Report(state, kSliceBytes);
}
BENCHMARK(BM_SlicesOut)->Arg(32)->Arg(512);

// Frame by frame, the ring index wrapping at the ring's end, the frames the
// extension repeats written behind the ring's end as well.
void BM_SlicesOutStridedBaseline(benchmark::State& state) {
  const UInt32 frames = UInt32(state.range(0));
  const UInt32 start = Crossing(frames);
  Ring ring;
  std::vector<UInt8> buffer(frames * kSliceBytes, 0x33);
  UInt8* bytes = ring.bytes.data();
  for (auto _ : state) {
    for (UInt32 i = 0; i < frames; ++i) {
      UInt32 index = start + i;
      if (index >= kRingFrames) index -= kRingFrames;
      UInt8* slice = bytes + index * kFrameBytes + kSliceOffset;
      std::memcpy(slice, buffer.data() + i * kSliceBytes, kSliceBytes);
      if (index < kMirroredFrames) {
        std::memcpy(slice + kRingBytes, buffer.data() + i * kSliceBytes, kSliceBytes);
      }
    }
    benchmark::ClobberMemory();
  }
  Report(state, kSliceBytes);
}
BENCHMARK(BM_SlicesOutStridedBaseline)->Arg(32)->Arg(512);

}  // namespace

BENCHMARK_MAIN();
