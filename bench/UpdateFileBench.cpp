// Loading a full-size update file (five areas of 116, 9, 1, 158 and 1
// sectors of 4096 bytes) with its CRC check, beside zlib's crc32 alone over
// the same bytes; and the 8-to-7 packing of a data packet and of a sector
// beside memcpy of the same bytes.
// Measured on a Release build (CPU time, the fastest of 5 repetitions in
// one run beside the baselines; a shared 15-core machine, two runs at load
// averages of 43 and 46): the load 0.366 to 0.400 ms against 0.218 to 0.222
// ms for crc32 alone (1.65 to 1.80 times); the packing of 256 and 4096
// bytes 130 to 162 ns and 2.02 to 2.17 us against 2.3 to 3.7 ns and 38 to
// 40 ns for memcpy.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QFile>
#include <cstring>
#include <vector>

#include "SysExFunctions.h"
#include "UpdateFile.h"

namespace {

const QString kFullSize = QStringLiteral(UPDATER_TEST_FILES "/full-size.udf");

QByteArray fileBytes() {
  QFile file(kFullSize);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void BM_UpdateFileLoad(benchmark::State& state) {
  const qsizetype size = fileBytes().size();
  for (auto _ : state) {
    UpdateFile file;
    if (!file.createData(kFullSize, nullptr)) state.SkipWithError("full-size.udf does not load");
    benchmark::DoNotOptimize(file.areaCount());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
BENCHMARK(BM_UpdateFileLoad)->Unit(benchmark::kMillisecond);

void BM_Crc32Baseline(benchmark::State& state) {
  const QByteArray bytes = fileBytes();
  for (auto _ : state) {
    const uLong crc =
        crc32_z(0, reinterpret_cast<const Bytef*>(bytes.constData()), size_t(bytes.size() - 4));
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_Crc32Baseline)->Unit(benchmark::kMillisecond);

void BM_ConvertTo7bit(benchmark::State& state) {
  std::vector<uint8_t> source(size_t(state.range(0)));
  for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 37 + 11);
  std::vector<uint8_t> packed;
  packed.reserve(source.size() / 7 * 8 + 8);
  for (auto _ : state) {
    packed.clear();
    convertTo7bit(source.data(), int(source.size()), packed);
    benchmark::DoNotOptimize(packed.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ConvertTo7bit)->Arg(256)->Arg(4096);

void BM_MemcpyBaseline(benchmark::State& state) {
  std::vector<uint8_t> source(size_t(state.range(0)), 0x5A);
  std::vector<uint8_t> copy(source.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), source.data(), source.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MemcpyBaseline)->Arg(256)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
