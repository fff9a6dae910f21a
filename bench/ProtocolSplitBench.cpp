// Cost of joining a received stream into messages as the host does: split over
// a long stream of mixed mixer replies delivered in 2048-byte pieces (the most
// one Core MIDI packet list carries), beside copying the same pieces. Both run
// over a range of stream lengths; the split's time should grow linearly (oN).
// Measured on a Release build (CPU time, the fastest of 5 repetitions in
// one run beside the copy; a shared 15-core machine, two runs at load
// averages of 31 and 33), 64 KiB, 256 KiB, 1 MiB and 4 MiB: the split 103 to
// 106 us, 362 to 434 us, 0.94 to 1.76 ms and 4.15 to 7.30 ms against 0.92 to
// 1.32 us, 4.3 to 5.0 us, 14.8 to 22.1 us and 74 to 82 us for the copy;
// linear (1.3 and 1.8 ns a byte, 33 % and 2 % RMS in the two runs).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "support/HostReceiveLoop.h"
#include "support/ReplyExamples.h"

namespace {

using protocoltest::Bytes;

constexpr size_t kPiece = 2048;

// Parameter echoes, meters, a version text, a port status and an all-data
// dump of a 3042-byte chunk file, repeated up to the length asked for.
Bytes mixedStream(size_t length) {
  Bytes block;
  auto add = [&](const Bytes& message) {
    block.insert(block.end(), message.begin(), message.end());
  };
  for (const char* name : {"memory 01: value", "memory 04: request id", "status 02: meter levels",
                           "status 03: meter dB widened from 14 bits", "system 70: version",
                           "system 03: port status", "function 02 01: save result, 21 bits"}) {
    add(protocoltest::replyMessage(name));
  }
  Bytes meters = {0xF0, protocoltest::M, 0x10, 0x3E, 0x14, 0x02, 0x02};
  for (int i = 0; i < 64; ++i) meters.insert(meters.end(), {uint8_t(i & 0x7F), 0x55});
  meters.push_back(0xF7);
  add(meters);
  Bytes dump = {
      0xF0, protocoltest::M, 0x00, 0x3E, 0x1B, 0x1F, 0x14, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00,
      0x03};
  dump.insert(dump.end(), 3480, 0x2A);  // 435 packed groups: count 3487 (1B 1F)
  dump.insert(dump.end(), {0x00, 0xF7});
  add(dump);

  Bytes stream;
  stream.reserve(length + block.size());
  while (stream.size() < length) stream.insert(stream.end(), block.begin(), block.end());
  stream.resize(length);
  return stream;
}

void BM_SplitInPieces(benchmark::State& state) {
  const Bytes stream = mixedStream(size_t(state.range(0)));
  size_t messages = 0;
  for (auto _ : state) {
    protocoltest::HostReceiveLoop loop;
    for (size_t begin = 0; begin < stream.size(); begin += kPiece) {
      const size_t length = std::min(kPiece, stream.size() - begin);
      loop.deliver(stream.data() + begin, uint32_t(length),
                   [&](const uint8_t*, uint32_t) { ++messages; });
    }
    benchmark::DoNotOptimize(messages);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SplitInPieces)->RangeMultiplier(4)->Range(1 << 16, 1 << 22)->Complexity(benchmark::oN);

// Baseline: the same pieces copied into a receive buffer.
void BM_CopyInPieces(benchmark::State& state) {
  const Bytes stream = mixedStream(size_t(state.range(0)));
  std::vector<uint8_t> buffer(kPiece);
  for (auto _ : state) {
    for (size_t begin = 0; begin < stream.size(); begin += kPiece) {
      const size_t length = std::min(kPiece, stream.size() - begin);
      std::memcpy(buffer.data(), stream.data() + begin, length);
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CopyInPieces)->RangeMultiplier(4)->Range(1 << 16, 1 << 22)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
