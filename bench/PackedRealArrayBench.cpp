// Handing a curve of reals to JavaScript: the baseline reads it as a list of
// variants, converted element by element on every read; the packed array is
// handed over as one object, its length read without conversion, and
// unpacked into a JavaScript array only when the numbers are wanted.
// Measured on a Release build (CPU time, the fastest of 5 repetitions in
// one run beside the baseline; a shared 15-core machine, two runs at load
// averages of 42 and 44), 700 and 4096 reals: the length of the packed array
// 0.22 to 0.31 us either size, against 13.8 to 18.9 and 74 to 119 us for the
// list of variants read; unpacked into a JavaScript array 40.3 to 41.0 and
// 187 to 307 us, 1.6 to 4.2 times the list's: the packed array pays off
// only where the numbers are not all wanted on each read.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJSEngine>
#include <QVariantList>

#include "PackedRealArray.h"

namespace {

class CurveHolder : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList values READ values CONSTANT)
  Q_PROPERTY(QObject* packed READ packed CONSTANT)

 public:
  explicit CurveHolder(int size) {
    QList<qreal> numbers;
    for (int i = 0; i < size; ++i) {
      numbers.append(i * 0.25);
      values_.append(i * 0.25);
    }
    packed_.pack(numbers);
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(&packed_, QJSEngine::CppOwnership);
  }
  QVariantList values() const { return values_; }
  QObject* packed() { return &packed_; }

 private:
  QVariantList values_;
  QuickToolkit::PackedRealArray packed_;
};

// Calls the script function once per iteration, over a curve of range(0) reals.
void runScript(benchmark::State& state, const char* script) {
  const int size = int(state.range(0));
  CurveHolder holder(size);
  QJSEngine engine;
  engine.globalObject().setProperty("holder", engine.newQObject(&holder));
  QJSValue function = engine.evaluate(script);
  for (auto _ : state) benchmark::DoNotOptimize(function.call().toInt());
  state.SetItemsProcessed(state.iterations() * size);
}

void BM_ElementWiseList(benchmark::State& state) {
  runScript(state, "(function () { return holder.values.length })");
}
BENCHMARK(BM_ElementWiseList)->Arg(700)->Arg(4096);

void BM_PackedLength(benchmark::State& state) {
  runScript(state, "(function () { return holder.packed.length })");
}
BENCHMARK(BM_PackedLength)->Arg(700)->Arg(4096);

void BM_PackedUnpack(benchmark::State& state) {
  runScript(state, "(function () { return holder.packed.unpack().length })");
}
BENCHMARK(BM_PackedUnpack)->Arg(700)->Arg(4096);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

#include "PackedRealArrayBench.moc"
