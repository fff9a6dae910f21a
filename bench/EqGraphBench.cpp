// Cost of the EQ editor's curves at the size the view draws (699 pixels, 700 columns): the
// single-band curve is the baseline, the all-bands curve with 1 .. 10 bands switched on shows
// what each further band adds.
#include <benchmark/benchmark.h>

#include "VXEQGraphCalc.h"

namespace {

constexpr double kCanvasWidth = 699;

void configure(VXEQGraphCalc& calc, int bandsOn) {
  calc.setGraphXMin(20);
  calc.setGraphXMax(20000);
  calc.setGraphYMin(-20);
  calc.setGraphYMax(20);
  calc.setCanvasWidth(kCanvasWidth);
  calc.setCanvasHeight(96);
  for (int band = VXEQGraphCalc::Band1; band <= VXEQGraphCalc::Band10; ++band) {
    const auto id = static_cast<VXEQGraphCalc::BandID>(band);
    // The ten-band game EQ: shelves at the ends, bells between.
    calc.setBandFilterType(id, band == VXEQGraphCalc::Band1    ? VXEQGraphCalc::LowShelf
                               : band == VXEQGraphCalc::Band10 ? VXEQGraphCalc::HighShelf
                                                               : VXEQGraphCalc::PEQ);
    calc.setBandFilterParam(id, VXEQGraphCalc::F, 31.25 * (1 << band));
    calc.setBandFilterParam(id, VXEQGraphCalc::G, band % 2 ? 4.5 : -3);
    calc.setBandFilterParam(id, VXEQGraphCalc::Q, 1.4);
    calc.setBandOnOff(id, band < bandsOn);
  }
}

void BM_SingleBandCurve(benchmark::State& state) {
  VXEQGraphCalc calc;
  configure(calc, 1);
  for (auto _ : state) benchmark::DoNotOptimize(calc.generateGraphPath(VXEQGraphCalc::Band1));
  state.SetItemsProcessed(state.iterations() * (static_cast<int64_t>(kCanvasWidth) + 1));
}
BENCHMARK(BM_SingleBandCurve);

void BM_AllBandsCurve(benchmark::State& state) {
  VXEQGraphCalc calc;
  const auto bandsOn = static_cast<int>(state.range(0));
  configure(calc, bandsOn);
  for (auto _ : state) benchmark::DoNotOptimize(calc.generateGraphPath(VXEQGraphCalc::BandAll));
  state.SetItemsProcessed(state.iterations() * (static_cast<int64_t>(kCanvasWidth) + 1) * bandsOn);
}
BENCHMARK(BM_AllBandsCurve)->Arg(1)->Arg(4)->Arg(10);

}  // namespace

BENCHMARK_MAIN();
