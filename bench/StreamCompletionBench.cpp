// The per-list work of the isochronous streams' completions, through the
// driver's own sizing parts. Input: the packet walk of one list at 192 000 Hz
// with 32 channels of 4 bytes at high speed (16 records of 3072 bytes), each
// record's length taken and copied into the ring at a position that splits
// one record at the ring's end; the baseline is one memcpy of the same
// bytes. Output: planning the worst list, 160 records sized from the input
// count, beside filling the same records with one constant.
// Measured on a Release build (CPU time, the fastest of 5 repetitions in
// one run beside the baselines; a shared 15-core machine, two runs at load
// averages of 36): the input walk 708 to 735 ns against 709 to 828 ns for
// the memcpy (0.86 to 1.04 times); the output planning 315 to 325 ns against
// 113 to 116 ns for the fill (2.8 times).
#include <IOKit/usb/IOUSBHostFamily.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "VelmorUSBAudioStreamSizing.h"

namespace {

constexpr UInt32 kRecords = 16;
constexpr UInt32 kFrameBytes = 32 * 4;
constexpr UInt32 kPacket = 192 / 8 * kFrameBytes;  // 3072
constexpr UInt32 kSlot = 3072;
constexpr UInt32 kRingBytes = 192000 / 100 * 40 * kFrameBytes;

struct InputList {
  std::vector<UInt8> io = std::vector<UInt8>(kRecords * kSlot, 0x5A);
  std::vector<UInt8> ring = std::vector<UInt8>(kRingBytes);
  std::vector<IOUSBHostIsochronousFrame> records =
      std::vector<IOUSBHostIsochronousFrame>(kRecords, {0, kSlot, kPacket, 0, 0});
};

void BM_InputListWalk(benchmark::State& state) {
  InputList list;
  for (auto _ : state) {
    // Starts so that the list's middle record crosses the ring's end.
    UInt32 position = kRingBytes - kRecords / 2 * kPacket - kPacket / 2;
    UInt32 total = 0;
    for (UInt32 k = 0; k < kRecords; ++k) {
      const UInt32 length = VelmorUSBAudioStreamSizing::inputPacketLength(
          list.records[k].completeCount, false, kSlot, kRingBytes);
      const UInt8* source = list.io.data() + k * kSlot;
      const UInt32 first = std::min(length, kRingBytes - position);
      std::memcpy(list.ring.data() + position, source, first);
      if (length > first) std::memcpy(list.ring.data(), source + first, length - first);
      position += length;
      if (position >= kRingBytes) position -= kRingBytes;
      total += length;
    }
    benchmark::DoNotOptimize(total);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRecords * kPacket);
}
BENCHMARK(BM_InputListWalk);

void BM_InputListMemcpyBaseline(benchmark::State& state) {
  InputList list;
  for (auto _ : state) {
    std::memcpy(list.ring.data(), list.io.data(), kRecords * kPacket);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRecords * kPacket);
}
BENCHMARK(BM_InputListMemcpyBaseline);

constexpr UInt32 kOutputRecords = 20 * 8;

void BM_OutputListPlanning(benchmark::State& state) {
  std::vector<IOUSBHostIsochronousFrame> records(kOutputRecords);
  UInt32 samples[kOutputRecords];
  UInt32 accumulator = 0;
  UInt32 offset = 0;
  for (auto _ : state) {
    // 20 ms at 192 000 Hz with the largest remainder.
    VelmorUSBAudioStreamSizing::planFromInput(3840 + kOutputRecords - 1, kOutputRecords,
                                              &accumulator, samples);
    for (UInt32 k = 0; k < kOutputRecords; ++k) {
      const UInt32 bytes = samples[k] * kFrameBytes;
      records[k] = {static_cast<IOReturn>(0xFFFFFFFF), bytes, 0, 0, 0};
      offset += bytes;
      if (offset >= kRingBytes) offset -= kRingBytes;
    }
    benchmark::DoNotOptimize(offset);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OutputListPlanning);

void BM_OutputListFillBaseline(benchmark::State& state) {
  std::vector<IOUSBHostIsochronousFrame> records(kOutputRecords);
  for (auto _ : state) {
    for (UInt32 k = 0; k < kOutputRecords; ++k) {
      records[k] = {static_cast<IOReturn>(0xFFFFFFFF), 24 * kFrameBytes, 0, 0, 0};
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OutputListFillBaseline);

}  // namespace

BENCHMARK_MAIN();
