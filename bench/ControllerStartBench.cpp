// The QK Controller's start as a user starts it, on a display (run under
// scripts/with-xvfb): the staged executable on a fresh copy of the software
// installed in the stage tree, with the QK20 of sim/machines/QK20.json
// plugged in, from the fork to the first frame of its main window on the X
// server, seen through the server alone (XServerProbe). Baseline: the same
// main over a root that only opens an empty window.
//
// The screen's root is painted a colour the application never shows; the
// main window (whose X background is none) shows it until its first frame
// covers it. The server is looked at every 2 ms; counter "mapped": the
// milliseconds to the window's mapping.
//
// Also "splash", the milliseconds to the splash's logo being drawn when it
// is seen at all; and the time from a click on the settings page to the
// frame that answers it: the firmware view from INSTALL, beside the
// application section from its tab (settingsClickToFrame). The controller's
// processor use with the meters on screen is meter_view_bench's.
//
// Run: scripts/with-xvfb build/bench/controller_start_bench
//
// Release, -DVELMOR_SANITIZE=none, three runs at a load average of 2 to 6,
// the fastest with the range, the figures to read beside each other:
//   start to first frame: main window 983 ms (983 - 1,188; mapped 918 -
//   1,119), empty window 154 ms (154 - 168; mapped 136 - 143); the splash
//   seen in 15 of 15 starts, at 1,253 - 1,496 ms, and the first frame is
//   the splash: the shell draws nothing beneath it and starts the device
//   layer once it has faded in and the simulated audio server's plug-in has
//   made its start's 3 s wait (the server starts with the application; a
//   real one has run since boot). The bulk plug-in then finds the QK20's
//   audio device at once, the port's opening waits 500 ms, and the home
//   page shows some 4 s after start (a later run: 1,091 ms, mapped 1,023,
//   the splash in 5 of 5 starts at 1,365 ms). Before, in the same session:
//   4,068 ms (4,068 - 4,131; mapped 987 - 994), the splash never seen: the
//   main thread made those waits while loading, before its first frame, and
//   the splash was over by then (at a load of 13 to 22: 3,946 ms)
//   click to frame: firmware view 13.3 ms (13.3 - 16.4), application section
//   13.8 ms (13.8 - 18.2); before the view's check waited for its first
//   frame, 577 - 587 ms (the check opens the mixer's port, 500 ms of it)
//
// Baseline note (Debug build with sanitizers, 15-core development machine
// shared with other builds, load average 4 to 7; three runs of five starts):
//   main window     mapped after 1,160 - 1,280 ms, first frame at 4,340 - 4,530 ms
//   empty window    mapped after   200 -   250 ms, first frame at   250 -   310 ms
// The main window is mapped once the shell's objects are made (every page
// and editor, with their images decoded, GmImage's at 8 times their size:
// see gm_image_texture_bench); before the device layer waited for the
// splash it showed nothing of its own for three seconds more: samples of
// the main thread then found it in the device listings' waits named above,
// and last in the software renderer's first frame. The sanitizers' start-up
// and the model plug-ins' loading are in both figures.
#include <benchmark/benchmark.h>

#include <QImage>
#include <chrono>
#include <thread>

#include "StagedController.h"

namespace {

using namespace staged;

// The splash: black around the maker's logo at (300, 230), 362 x 79, which
// fades in; seen once some of the logo is lit.
bool splashShows(XServerProbe& x, uint32_t window) {
  const QImage pixels = x.windowPixels(window);
  if (pixels.width() < 960 || pixels.height() < 540 || qGray(pixels.pixel(5, 5)) > 8) return false;
  for (int y = 235; y < 305; y += 5) {
    for (int px = 305; px < 660; px += 5) {
      if (qGray(pixels.pixel(px, y)) > 64) return true;
    }
  }
  return false;
}

void startToFirstFrame(benchmark::State& state, const char* executable) {
  XServerProbe x;
  if (!rootPainted(state, x)) return;
  double mappedSeconds = 0;
  double splashSeconds = 0;
  int splashes = 0;
  for (auto _ : state) {
    FreshRoot computer;
    const Clock::time_point start = Clock::now();
    const pid_t child = launch(executable, computer);
    const Clock::time_point giveUp = start + kPatience;
    uint32_t window = 0;
    while (window == 0 && Clock::now() < giveUp) {
      window = x.findWindow(kTitle);
      if (window == 0) std::this_thread::sleep_for(kPoll);
    }
    const Clock::time_point mapped = Clock::now();
    while (window != 0 && !painted(x, window) && Clock::now() < giveUp)
      std::this_thread::sleep_for(kPoll);
    const Clock::time_point drawn = Clock::now();
    // The splash within the next seconds; never seen counts as 0.
    const Clock::time_point splashEnd = drawn + std::chrono::seconds(5);
    bool splash = false;
    while (window != 0 && !(splash = splashShows(x, window)) && Clock::now() < splashEnd)
      std::this_thread::sleep_for(kPoll);
    if (splash) {
      splashSeconds += std::chrono::duration<double>(Clock::now() - start).count();
      ++splashes;
    }
    stop(child);
    if (drawn >= giveUp) {
      state.SkipWithError("no painted window within a minute");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(drawn - start).count());
    mappedSeconds += std::chrono::duration<double>(mapped - start).count();
    // The window is gone from the server before the next start looks.
    waitUntilGone(x);
  }
  state.counters["mapped"] =
      benchmark::Counter(mappedSeconds * 1000, benchmark::Counter::kAvgIterations);
  state.counters["splash"] = splashes > 0 ? splashSeconds * 1000 / splashes : 0;
  state.counters["splashes_seen"] = splashes;
}

void BM_StartToFirstFrame_MainWindow(benchmark::State& state) {
  startToFirstFrame(state, QKCONTROLLER_EXECUTABLE);
}
BENCHMARK(BM_StartToFirstFrame_MainWindow)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_StartToFirstFrame_EmptyWindowBaseline(benchmark::State& state) {
  startToFirstFrame(state, EMPTY_ROOT_EXECUTABLE);
}
BENCHMARK(BM_StartToFirstFrame_EmptyWindowBaseline)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// What a click on the settings page's hardware section shows: the firmware
// view from INSTALL, or, as the baseline, the application section from its
// tab.
enum class SettingsClick { FirmwareView, ApplicationSection };

constexpr QPoint kSettingsPage{25, 413};
constexpr QPoint kSettingsHardware{338, 104};
constexpr QPoint kSettingsApplication{509, 104};
constexpr QPoint kFirmwareInstall{414, 453};
constexpr QPoint kFirmwareOk{474, 373};

// The firmware view's grey panel.
bool firmwarePanelShows(XServerProbe& x, uint32_t window) {
  const QImage pixels = x.windowPixels(window);
  return !pixels.isNull() && qGray(pixels.pixel(200, 120)) > 100;
}

// From the click to the frame that answers it, on the staged executable with
// the QK20 bound: the firmware view's panel drawn, or any change of the
// picture for the section. The view's check of the mixer runs once the view
// is drawn; each iteration then closes the view with OK.
void settingsClickToFrame(benchmark::State& state, SettingsClick what) {
  XServerProbe x;
  if (!rootPainted(state, x)) return;
  FreshRoot computer;
  const pid_t child = launch(QKCONTROLLER_EXECUTABLE, computer);
  const uint32_t window = homePageShown(x);
  const QPoint origin = x.windowOrigin(window);
  x.click(origin + kSettingsPage);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  bool answered = window != 0;
  for (auto _ : state) {
    if (!answered) break;
    x.click(origin + kSettingsHardware);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const QImage before = x.windowPixels(window);
    const Clock::time_point clicked = Clock::now();
    const Clock::time_point giveUp = clicked + std::chrono::seconds(20);
    if (what == SettingsClick::FirmwareView) {
      x.click(origin + kFirmwareInstall);
      while (!(answered = firmwarePanelShows(x, window)) && Clock::now() < giveUp)
        std::this_thread::sleep_for(kPoll);
    } else {
      x.click(origin + kSettingsApplication);
      while (!(answered = x.windowPixels(window) != before) && Clock::now() < giveUp)
        std::this_thread::sleep_for(kPoll);
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - clicked).count());
    if (what == SettingsClick::FirmwareView && answered) {
      // The check's answer: the QK20 has the application's firmware.
      std::this_thread::sleep_for(std::chrono::seconds(3));
      x.click(origin + kFirmwareOk);
      const Clock::time_point closeBy = Clock::now() + std::chrono::seconds(10);
      while ((answered = !firmwarePanelShows(x, window)) == false && Clock::now() < closeBy)
        std::this_thread::sleep_for(kPoll);
    }
  }
  stop(child);
  if (!answered) state.SkipWithError("the click was not answered as expected");
  waitUntilGone(x);
}

void BM_ClickToFrame_FirmwareView(benchmark::State& state) {
  settingsClickToFrame(state, SettingsClick::FirmwareView);
}
BENCHMARK(BM_ClickToFrame_FirmwareView)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_ClickToFrame_SettingsSectionBaseline(benchmark::State& state) {
  settingsClickToFrame(state, SettingsClick::ApplicationSection);
}
BENCHMARK(BM_ClickToFrame_SettingsSectionBaseline)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
