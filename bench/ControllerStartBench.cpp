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
// Also the controller's processor use over 30 s with a QK20 bound (see
// meterCpu), beside the same main over the empty root; "splash", the
// milliseconds to the splash's logo being drawn when it is seen at all; and
// the time from a click on the settings page to the frame that answers it:
// the firmware view from INSTALL, beside the application section from its
// tab (settingsClickToFrame).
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
//   share of a core, process / main thread, two runs at a load average of
//   3 to 15: home page idle 2.8 - 3.5 % / 1.5 - 1.9 %, meter tab 3.8 -
//   4.2 % / 2.4 - 2.6 %, meter window 4.2 - 4.3 % / 2.6 - 2.7 %, empty window
//   0.7 % / 0 % (the simulated computer's own threads). Before, in one run:
//   7.2 / 3.7, 8.0 / 4.5, 7.9 / 4.3 and 2.2 %: the kernel driver's frame
//   clock sample failed at every tick (the simulated read slept, and woke
//   past the driver's read limit), so its timer retried every 16 ms instead
//   of 128, each time waiting up to a frame for an edge; and the chat-space
//   editor's selected point pulsed while the editor was closed, ticking the
//   animation timer. What is left: the driver's wait for a frame edge at
//   each 128 ms sample (some 0.6 %), and on the main thread the meter ticks'
//   QML (the bridge's 50 ms, the bar meters' 40 ms) and the simulated
//   mixer's meter reports through the device layer, some 100 wake-ups a
//   second.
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
#include <PlatformQtTesting/XServerProbe.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QImage>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using platform::qt::testing::XServerProbe;

constexpr char kTitle[] = "Velmor QK Controller";
constexpr uint32_t kRootColour = 0xff00ff;
constexpr auto kPoll = std::chrono::milliseconds(2);
constexpr auto kPatience = std::chrono::seconds(60);

// The root window filled with the colour, cleared so that it shows.
bool paintRoot(uint32_t colour) {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool connected = xcb_connection_has_error(connection) == 0;
  if (connected) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_change_window_attributes(connection, root, XCB_CW_BACK_PIXEL, &colour);
    xcb_clear_area(connection, 0, root, 0, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  }
  xcb_disconnect(connection);
  return connected;
}

// A simulated computer's root: a copy of what the build installed in the
// stage tree (not what earlier runs left there), in a folder of its own.
class FreshRoot {
 public:
  FreshRoot() {
    char name[] = "/tmp/controller-start-XXXXXX";
    folder_ = ::mkdtemp(name);
    for (const char* installed : {"Applications", "System", "Library/Application Support",
                                  "Library/Audio", "Library/Extensions"}) {
      fs::create_directories((root() / installed).parent_path());
      fs::copy(fs::path(VELMOR_STAGE_DIR) / installed, root() / installed,
               fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    fs::create_directories(home());
  }
  ~FreshRoot() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path root() const { return folder_ / "root"; }
  fs::path home() const { return folder_ / "home"; }

 private:
  fs::path folder_;
};

pid_t launch(const char* executable, const FreshRoot& computer) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::setenv("VELMOR_SIM_ROOT", computer.root().c_str(), 1);
  ::setenv("VELMOR_MACHINE_FILE", QK20_MACHINE_FILE, 1);
  ::setenv("HOME", computer.home().c_str(), 1);
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) ::unsetenv(name);
  // As the start-up test runs it: Mesa's software GL loaded first (its
  // globals stay reachable for the leak checker), the basic render loop.
  ::setenv("LD_PRELOAD", MESA_SOFTWARE_GL_DRIVER, 1);
  if (const char* asan = ::getenv("ASAN_OPTIONS"))
    ::setenv("ASAN_OPTIONS", (std::string(asan) + ":verify_asan_link_order=0").c_str(), 1);
  ::setenv("QSG_RENDER_LOOP", "basic", 1);
  ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::execl(executable, executable, nullptr);
  ::_exit(127);
}

// Drawn: the corners and the centre no longer show the root's colour.
bool painted(XServerProbe& x, uint32_t window) {
  const QImage pixels = x.windowPixels(window);
  if (pixels.isNull()) return false;
  const int right = pixels.width() - 1;
  const int bottom = pixels.height() - 1;
  for (QPoint at : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom),
                    QPoint(right / 2, bottom / 2)}) {
    if ((pixels.pixel(at) & 0xffffff) == kRootColour) return false;
  }
  return true;
}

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

// The X server is there and its root painted; otherwise the benchmark is
// skipped.
bool rootPainted(benchmark::State& state, XServerProbe& x) {
  if (x.isConnected() && paintRoot(kRootColour)) return true;
  state.SkipWithError("no X server: run under scripts/with-xvfb");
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
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    if (drawn >= giveUp) {
      state.SkipWithError("no painted window within a minute");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(drawn - start).count());
    mappedSeconds += std::chrono::duration<double>(mapped - start).count();
    // The window is gone from the server before the next start looks.
    while (x.findWindow(kTitle) != 0) std::this_thread::sleep_for(kPoll);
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

// The window of the executable just launched, once its painted window has
// bound the QK20, the splash is gone, the start-up's work done and the home
// page's guide closed; 0 when no window came.
uint32_t homePageShown(XServerProbe& x) {
  const Clock::time_point start = Clock::now();
  uint32_t window = 0;
  while ((window == 0 || !painted(x, window)) && Clock::now() < start + kPatience) {
    window = x.findWindow(kTitle);
    std::this_thread::sleep_for(kPoll);
  }
  std::this_thread::sleep_for(std::chrono::seconds(8));
  // The first start shows the home page's guide; a click away from the
  // controls closes it.
  x.click(x.windowOrigin(window) + QPoint(600, 530));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  return window;
}

// What is on screen while the CPU is measured.
enum class MeterShown { None, Tab, Window };

// The processor time (user and system) a process, or one of its threads,
// has used so far.
std::chrono::duration<double> cpuTimeOf(const std::string& statFile) {
  std::ifstream stat(statFile);
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The fields after the command name, which is in parentheses.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long user = 0;
  unsigned long long system = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) user = std::stoull(field);
    if (index == 15) {
      system = std::stoull(field);
      break;
    }
  }
  return std::chrono::duration<double>(double(user + system) / double(::sysconf(_SC_CLK_TCK)));
}

std::chrono::duration<double> processCpuTime(pid_t pid) {
  return cpuTimeOf("/proc/" + std::to_string(pid) + "/stat");
}

// The main thread's: the QML, and the drawing on the basic render loop.
std::chrono::duration<double> guiThreadCpuTime(pid_t pid) {
  return cpuTimeOf("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
}

// The controller's share of one core over 30 s, once the QK20 is bound and
// the home page shows, with the meter tab or window open as asked; the
// simulated mixer's meters are silent, as scripts/run starts it. Counters:
// the whole process ("core_percent", with the simulated computer's kernel
// driver, audio server and mixer, which on the hardware run outside it) and
// its main thread alone ("gui_thread_percent").
void meterCpu(benchmark::State& state, MeterShown shown,
              const char* executable = QKCONTROLLER_EXECUTABLE) {
  XServerProbe x;
  if (!rootPainted(state, x)) return;
  constexpr auto kMeasured = std::chrono::seconds(30);
  double percent = 0;
  double guiPercent = 0;
  for (auto _ : state) {
    FreshRoot computer;
    const pid_t child = launch(executable, computer);
    const uint32_t window = homePageShown(x);
    const QPoint origin = x.windowOrigin(window);
    if (shown != MeterShown::None) x.click(origin + QPoint(29, 512));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // The pop-out of the open tab; the window is looked for a while.
    if (shown == MeterShown::Window) x.click(origin + QPoint(151, 452));
    bool meterWindowShown = false;
    for (int tries = 0; tries < 50 && !meterWindowShown; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      meterWindowShown = x.findWindow("QK Meter") != 0;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto before = processCpuTime(child);
    const auto guiBefore = guiThreadCpuTime(child);
    std::this_thread::sleep_for(kMeasured);
    const auto used = processCpuTime(child) - before;
    const auto guiUsed = guiThreadCpuTime(child) - guiBefore;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    if (window == 0 || meterWindowShown != (shown == MeterShown::Window)) {
      state.SkipWithError("the window or the meter window was not as asked");
      return;
    }
    state.SetIterationTime(used.count());
    const double measured = std::chrono::duration<double>(kMeasured).count();
    percent += 100 * used.count() / measured;
    guiPercent += 100 * guiUsed.count() / measured;
    while (x.findWindow(kTitle) != 0) std::this_thread::sleep_for(kPoll);
  }
  state.counters["core_percent"] = benchmark::Counter(percent, benchmark::Counter::kAvgIterations);
  state.counters["gui_thread_percent"] =
      benchmark::Counter(guiPercent, benchmark::Counter::kAvgIterations);
}

void BM_MeterCpu_HomePageIdle(benchmark::State& state) {
  meterCpu(state, MeterShown::None);
}
BENCHMARK(BM_MeterCpu_HomePageIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MeterCpu_EmptyWindowBaseline(benchmark::State& state) {
  meterCpu(state, MeterShown::None, EMPTY_ROOT_EXECUTABLE);
}
BENCHMARK(BM_MeterCpu_EmptyWindowBaseline)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_MeterCpu_MeterTab(benchmark::State& state) {
  meterCpu(state, MeterShown::Tab);
}
BENCHMARK(BM_MeterCpu_MeterTab)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MeterCpu_MeterWindow(benchmark::State& state) {
  meterCpu(state, MeterShown::Window);
}
BENCHMARK(BM_MeterCpu_MeterWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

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
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  if (!answered) state.SkipWithError("the click was not answered as expected");
  while (x.findWindow(kTitle) != 0) std::this_thread::sleep_for(kPoll);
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
