// Cost of the EQ editor's curves at the size the view draws (699 pixels, 700 columns): the
// single-band curve is the baseline, the all-bands curve with 1 .. 10 bands switched on shows
// what each further band adds.
// Measured on a Release build (CPU time, the fastest of 5 repetitions in one run beside the
// baseline; a shared 15-core machine, two runs at load averages of 43 and 44): the single-band
// curve 44.2 to 45.1 us; all bands with 1, 4 and 10 switched on 51.7 to 87.5, 99.6 to 169 and
// 189 to 194 us (1.2 to 1.9, 2.3 to 3.7 and 4.3 times the single band).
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
