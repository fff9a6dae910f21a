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
// Run: scripts/with-xvfb build/bench/controller_start_bench
//
// Baseline note (Debug build with sanitizers, 15-core development machine
// shared with other builds, load average 4 to 7; three runs of five starts):
//   main window     mapped after 1,160 - 1,280 ms, first frame at 4,340 - 4,530 ms
//   empty window    mapped after   200 -   250 ms, first frame at   250 -   310 ms
// The main window is mapped once the shell's objects are made, and shows
// nothing of its own for three seconds more: its first frame draws every
// page's visible items under the splash (then still transparent, as it fades
// in from nothing) and decodes their images, GmImage's at 8 times their size
// (see gm_image_texture_bench). The sanitizers' start-up and the model
// plug-ins' loading are in both figures.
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

void startToFirstFrame(benchmark::State& state, const char* executable) {
  XServerProbe x;
  if (!x.isConnected() || !paintRoot(kRootColour)) {
    state.SkipWithError("no X server: run under scripts/with-xvfb");
    return;
  }
  double mappedSeconds = 0;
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

}  // namespace

BENCHMARK_MAIN();
