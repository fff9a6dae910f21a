// The QK Controller's meters on a real display (run under scripts/with-xvfb:
// Xvfb, Qt's xcb platform, Mesa's software OpenGL; the staged controller on
// the render loop Qt picks, the meters in this process on the basic one).
//
// The staged controller's processor use: the staged executable started as
// a user starts it (see StagedController.h), its share of one core over
// 30 s once the QK20 is bound and the home page shows, idle, with the meter
// tab open, and with the meter window open, beside the same main over a
// root that only opens an empty window; the simulated mixer's meters are
// silent, as scripts/run starts it. Counters: the whole process
// ("core_percent", with the simulated computer's kernel driver, audio
// server and mixer, which on the hardware run outside it), its main thread
// alone ("gui_thread_percent"), and the wake-ups of all its threads a second
// ("wakeups_per_second", voluntary context switches).
//
// Frame: one paint of the surround meter's ripple canvas (85 x 85) holding
// its most ripples, 14 (two a channel), from the request to the swapped
// frame, in CPU time of the process; baseline the same frame of the empty
// canvas.
//
// CPU per second: a simulated QK20 in this process streams its meters to the
// bridge, which ticks every 50 ms; the open meter tab, the meter window (at
// its design size) and six bar meters (redrawn every 40 ms) follow it,
// beside the bridge and the device layer's meter path alone (the same mixer,
// no meter on screen; the path by itself is measured by meter_path_bench).
// Each iteration is one second of wall time; its time is the process's CPU
// seconds in that second. Counters: ticks and frames (swapped by the main
// window and the meter window) a second.
//
// Run: scripts/with-xvfb <test stage>/Applications/DeviceTest.app/Contents/MacOS/meter_view_bench
//
// Staged controller, Release, -DVELMOR_SANITIZE=none, on the shared
// 15-core machine at a load average of 1 to 2, one run of each: share of a
// core, process / main thread, and the threads' wake-ups a second:
//   home page idle     1.47 % / 1.0 %    129
//   meter tab          1.53 % / 1.1 %    127
//   meter window       1.8 % / 1.27 %    128
//   empty window       0.17 % / 0 %      16 (the simulated computer's threads)
// On the render loop Qt picks (the figures above are the basic loop's, where
// the meter window's frames never reach the screen), at a load of 6 to 8:
// idle 1.67 / 1.27 % (126), tab 1.63 / 1.27 % (126), window 1.87 / 1.4 %
// (125), empty window 0.17 % (15.6). These are silent meters: with one
// meter source (the microphone input, on the home page) given the console's
// moving test signal, the process took some 45 % of a core, nearly all of
// it the renderer's (a whole-window frame in software GL at each step of the
// bar, its eight rasterizer threads some 5 % each).
// Before, the code of the same hour in this benchmark (load 2 to 12):
// idle 2.47 / 1.07 % (241), tab 2.7 / 1.5 % (244), window 3.0 / 1.47 %
// (248), empty window 0.73 / 0 % (7.7). What went:
// - the kernel driver's wait for a frame edge at each 128 ms sample spun
//   through nearly a whole frame (its timer, armed just after one edge,
//   fires just after another); the simulated frame clock now lets a reader
//   that polls for an edge sleep until 200 us before it: its work loop from
//   0.7 to 0.17 %, and the empty window from 0.7 to 0.2 %;
// - the socket notifiers' watcher woke twice at every wait of the main
//   thread, some 120 times a second; it now keeps its poll while nothing is
//   ready;
// - a silent disc stepped and sent out ripples that never show, and the
//   pages off screen redrew their ten bars every 40 ms.
// What is left, none of it a hot spot: on the main thread some 66 wake-ups
// a second (the bridge's 50 ms tick, the shell's 40 ms meter timer, the
// mixer's meter reports through the device layer), each a pass of the loop
// (the platform plug-in's, the run loop's, the sockets') and a little QML;
// the simulated mixer's reply thread and the MIDI receive thread that carry
// the reports (some 0.25 %); the driver's last 200 us before each edge.
//
// The meters in this process (Release; 15-core development machine shared
// with other builds, figures moving by up to a half with its load; CPU
// seconds per second, so 10 ms is 1 % of one core; the mixer's levels move
// at every tick). The frames, over three to six runs:
//   frame, 14 ripples        1.8 - 2.4 ms
//   frame, empty canvas      1.45 - 2.05 ms
// The CPU a second, two runs at a load average of 3 to 7 (a run of the
// code before the frame clock's and the chat-space pulse's mends, in the
// same hour, lay within their spread):
//   tab, window, six bars     623 - 768 ms   56 - 58 frames a second
//   meter tab                 113 - 132 ms   20 frames
//   meter window              111 - 114 ms   20 frames
//   six bar meters            135 - 141 ms   20 frames
//   meter path alone         21.1 - 21.8 ms
// One run after the silent disc's and the frame clock's mends, at a load
// average of 1 to 2 (the levels move, so the silent path is not taken):
// frames 1.93 and 1.77 ms; all three 979 ms (55 frames), tab 159, window
// 77, six bars 152, meter path 13.5 ms.
// A canvas painted in the window's polish step (as a requested paint is)
// asks for one more frame when its texture changes, so each repaint drew its
// window twice: 40 frames a second, the tab 190 - 260 ms, the window 110 -
// 150 ms. The ripple meter therefore paints as soon as its ripples change,
// and the frame that follows shows it. What is left is one frame for each
// change on screen: Mesa's software rasteriser redraws the 960 x 540 main
// window whole on every frame (some 4 ms of CPU in Release), whether the
// ripples or six bars changed, the meter window likewise, and both windows
// together cost more than the sum of each alone. With a GPU those frames
// are cheap; the drawing itself (the ripples a few tenths of a millisecond
// over the empty canvas) is not the cost.
#include <ApplicationQmlTypes.h>
#include <PlatformQt/ClockEventDispatcher.h>
#include <QuickToolkit.h>
#include <VXFramework.h>
#include <benchmark/benchmark.h>

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTimer>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "GlDriverPreload.h"
#include "QKTestRig.h"
#include "StagedController.h"

namespace {

double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

const char* const kImports = R"(
import QtQuick
import QtQuick.Window
import vxframework 1.0
import vqkapp 1.0
import "qrc:/QKApplication"
import "qrc:/view/common"
import "qrc:/view/detail/qkmeter"
)";

// The bridge with the shell's meter timers; `meters` goes inside the window.
QByteArray streamingScene(const char* meters) {
  return QByteArray(kImports) + R"(
Window {
    id: main
    width: 960; height: 540; visible: true; color: "black"
    property int frame: 0
    property int swaps: 0
    onFrameSwapped: ++swaps
    signal tick(int frame)
    signal redraw()
    ParameterModelBridge { id: bridge; onUpdateQKMeter: main.tick(++main.frame) }
    Timer {
        interval: 1000; repeat: true; running: true; triggeredOnStart: true
        onTriggered: bridge.sendActiveSense()
    }
    Timer { interval: 40; repeat: true; running: true; onTriggered: main.redraw() }
)" + meters +
         "\n}\n";
}

const char* const kTab = R"(
    QKMeterMenu {
        id: menu
        Component.onCompleted: displaySwitching()
        Connections { target: main; function onTick(frame) { menu.updateMeter(frame) } }
    }
)";

const char* const kWindow = R"(
    QKMeterWindow {
        id: meterWindow
        x: 1000; y: 100; width: designWidth; height: designHeight
        Component.onCompleted: setState("QKMeter_ON", true)
        Connections { target: main; function onTick(frame) { meterWindow.updateMeter(frame) } }
        onFrameSwapped: ++main.swaps
    }
)";

const char* const kSixBars = R"(
    Repeater {
        model: 6
        GmMeter {
            id: bar
            required property int index
            paramID: VXMeterID.PARAM_STREAM_MIX; channelNo: index; type: index % 2; fxOn: true
            mY: 60 + 60 * index
            Connections { target: main; function onRedraw() { bar.updateValue() } }
        }
    }
)";

const char* const kPaintScene = R"(
Window {
    width: 100; height: 100; visible: true; color: "black"
    QKMeter { id: meter; width: 85; height: 85 }
    // Two ripples a channel, mid-way through their lives.
    function fill(ripples) {
        meter.channels = meter.channels.map((channel, i) => ({
            origin: channel.origin, level: 0.3 + 0.1 * i,
            ripples: Array.from({ length: ripples }, (_, k) => ({
                x: 42.5 + 30 * channel.origin.x, y: 42.5 + 30 * channel.origin.y,
                radius: 6 + 4 * k, level: 0.3 + 0.1 * i, lifetime: 400, alpha: 0.8 })) }))
        // Painted as asked, with or without ripples: a tick would leave
        // the empty canvas alone.
        for (let i = 0; i < meter.children.length; ++i) {
            const canvas = meter.children[i]
            if (canvas.objectName === "rippleCanvas") {
                canvas.requestPaint()
                canvas.ensurePolished()
            }
        }
    }
}
)";

struct Display {
  Display() {
    registerApplicationQmlTypes();
    QuickToolkit::registerTypesInQml();
    VXFramework::initialize(qGuiApp, &engine, QUrl());
    rig = std::make_unique<QKTestRig>(QDir::temp());
    qmlRegisterSingletonInstance("qktest", 1, 0, "QKTestRig", rig.get());
  }

  std::unique_ptr<QObject> create(const QByteArray& qml) {
    QQmlComponent component(&engine);
    component.setData(qml, QUrl("qrc:/bench/Scene.qml"));
    std::unique_ptr<QObject> scene(component.create());
    if (!scene) qFatal("%s", qPrintable(component.errorString()));
    return scene;
  }

  QQmlApplicationEngine engine;
  std::unique_ptr<QKTestRig> rig;
};

Display& display() {
  static Display shared;
  return shared;
}

// Waits (in real time, at most a second) for the window's next frame.
void waitForFrame(QQuickWindow* window) {
  QEventLoop loop;
  QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
  QTimer::singleShot(1000, &loop, &QEventLoop::quit);
  loop.exec();
}

void paintFrames(benchmark::State& state, int ripplesPerChannel) {
  std::unique_ptr<QObject> scene = display().create(QByteArray(kImports) + kPaintScene);
  auto* window = qobject_cast<QQuickWindow*>(scene.get());
  waitForFrame(window);
  for (auto _ : state) {
    const double start = processCpuSeconds();
    QMetaObject::invokeMethod(window, "fill", Q_ARG(QVariant, ripplesPerChannel));
    waitForFrame(window);
    state.SetIterationTime(processCpuSeconds() - start);
  }
}

void BM_RippleCanvasFrameWith14Ripples(benchmark::State& state) {
  paintFrames(state, 2);
}
BENCHMARK(BM_RippleCanvasFrameWith14Ripples)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_RippleCanvasFrameEmptyBaseline(benchmark::State& state) {
  paintFrames(state, 0);
}
BENCHMARK(BM_RippleCanvasFrameEmptyBaseline)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One second of meters at a time with `meters` on screen.
// The mixer's meters at one step of a moving pattern: every channel some
// tenths of a decibel between 0 and -39 dB, shifted a step at a time.
bool setMovingLevels(int step) {
  QVariantList db;
  for (int i = 0; i < 68; ++i) db.append(-10 * ((i + step) % 40));
  return display().rig->setMeterValues(QVariantList(68, 2026), db);
}

void BM_CpuPerSecondOf(benchmark::State& state, const std::string& meters) {
  if (!display().rig->plug("QK20") || !display().rig->waitUntilReady() || !setMovingLevels(0)) {
    state.SkipWithError("no simulated QK20");
    return;
  }
  {
    // The levels move at the bridge's meter tick, so every meter has
    // something new to draw.
    int step = 0;
    QTimer levels;
    QObject::connect(&levels, &QTimer::timeout, [&step] { setMovingLevels(++step); });
    levels.start(50);
    std::unique_ptr<QObject> scene = display().create(streamingScene(meters.c_str()));
    QEventLoop settle;
    QTimer::singleShot(2000, &settle, &QEventLoop::quit);
    settle.exec();
    const int ticksBefore = scene->property("frame").toInt();
    const int swapsBefore = scene->property("swaps").toInt();
    for (auto _ : state) {
      const double start = processCpuSeconds();
      QEventLoop second;
      QTimer::singleShot(1000, &second, &QEventLoop::quit);
      second.exec();
      state.SetIterationTime(processCpuSeconds() - start);
    }
    state.counters["ticks"] = benchmark::Counter(scene->property("frame").toInt() - ticksBefore,
                                                 benchmark::Counter::kAvgIterations);
    state.counters["frames"] = benchmark::Counter(scene->property("swaps").toInt() - swapsBefore,
                                                  benchmark::Counter::kAvgIterations);
  }
  display().rig->unplug();
}

// All three, then each apart to see which one costs what, and the bridge
// with the device layer's meter path alone.
#define METER_SECONDS(name, meters)                  \
  BENCHMARK_CAPTURE(BM_CpuPerSecondOf, name, meters) \
      ->UseManualTime()                              \
      ->Iterations(5)                                \
      ->Unit(benchmark::kMillisecond)
METER_SECONDS(TheMeterTabWindowAndSixBars, std::string(kTab) + kWindow + kSixBars);
METER_SECONDS(TheMeterTab, kTab);
METER_SECONDS(TheMeterWindow, kWindow);
METER_SECONDS(SixBarMeters, kSixBars);
METER_SECONDS(TheMeterPathAloneBaseline, "");

// What is on screen while the staged controller's CPU is measured.
enum class MeterShown { None, Tab, Window };

std::string procFile(pid_t pid, const std::string& under) {
  return "/proc/" + std::to_string(pid) + "/" + under;
}

// The processor time (user and system) that the process, or one of its
// threads, has used so far, from its stat file.
std::chrono::duration<double> cpuTimeOf(const std::string& statFile) {
  std::ifstream stat(statFile);
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const size_t nameEnd = text.rfind(')');
  if (nameEnd == std::string::npos) return {};
  // The fields after the command name, which is in parentheses.
  std::istringstream fields(text.substr(nameEnd + 2));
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

// What the process has used so far: its time, its main thread's (the QML,
// and the drawing on the basic render loop), and how often each thread has
// waited.
struct ProcessUse {
  std::chrono::duration<double> cpu{};
  std::chrono::duration<double> mainThread{};
  std::map<std::string, unsigned long long> waits;  // by thread id
};

ProcessUse processUse(pid_t pid) {
  ProcessUse use;
  use.cpu = cpuTimeOf(procFile(pid, "stat"));
  use.mainThread = cpuTimeOf(procFile(pid, "task/" + std::to_string(pid) + "/stat"));
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(procFile(pid, "task"), error)) {
    const std::string id = task.path().filename().string();
    std::ifstream status(procFile(pid, "task/" + id + "/status"));
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
        use.waits[id] = std::stoull(line.substr(line.find(':') + 1));
    }
  }
  return use;
}

// The waits between the two of the threads there at both.
unsigned long long waitsBetween(const ProcessUse& before, const ProcessUse& after) {
  unsigned long long waits = 0;
  for (const auto& [id, count] : after.waits) {
    const auto earlier = before.waits.find(id);
    if (earlier != before.waits.end()) waits += count - earlier->second;
  }
  return waits;
}

// The controller's share of one core over 30 s, with the meter tab or
// window open as asked.
void BM_StagedControllerCpu(benchmark::State& state, MeterShown shown, const char* executable) {
  staged::XServerProbe x;
  if (!staged::rootPainted(state, x)) return;
  constexpr auto kMeasured = std::chrono::seconds(30);
  double percent = 0;
  double guiPercent = 0;
  double wakeups = 0;
  for (auto _ : state) {
    staged::FreshRoot computer;
    const pid_t child = staged::launch(executable, computer);
    const uint32_t window = staged::homePageShown(x);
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
    const ProcessUse before = processUse(child);
    std::this_thread::sleep_for(kMeasured);
    const ProcessUse after = processUse(child);
    staged::stop(child);
    if (window == 0 || meterWindowShown != (shown == MeterShown::Window)) {
      state.SkipWithError("the window or the meter window was not as asked");
      return;
    }
    const double measured = std::chrono::duration<double>(kMeasured).count();
    // A bound QK20 sends meters 20 times a second, each report waking the
    // threads that carry it; a controller that barely wakes never bound it.
    const double waits = double(waitsBetween(before, after)) / measured;
    if (executable != std::string_view(EMPTY_ROOT_EXECUTABLE) && waits < 20) {
      state.SkipWithError("the QK20 was not bound: no meter reports arrived");
      return;
    }
    const auto used = after.cpu - before.cpu;
    state.SetIterationTime(used.count());
    percent += 100 * used.count() / measured;
    guiPercent += 100 * (after.mainThread - before.mainThread).count() / measured;
    wakeups += waits;
    staged::waitUntilGone(x);
  }
  state.counters["core_percent"] = benchmark::Counter(percent, benchmark::Counter::kAvgIterations);
  state.counters["gui_thread_percent"] =
      benchmark::Counter(guiPercent, benchmark::Counter::kAvgIterations);
  state.counters["wakeups_per_second"] =
      benchmark::Counter(wakeups, benchmark::Counter::kAvgIterations);
}

#define STAGED_SECONDS(name, shown, executable)                                  \
  BENCHMARK_CAPTURE(BM_StagedControllerCpu, name, MeterShown::shown, executable) \
      ->UseManualTime()                                                          \
      ->Iterations(1)                                                            \
      ->Unit(benchmark::kMillisecond)
STAGED_SECONDS(HomePageIdle, None, QKCONTROLLER_EXECUTABLE);
STAGED_SECONDS(MeterTab, Tab, QKCONTROLLER_EXECUTABLE);
STAGED_SECONDS(MeterWindow, Window, QKCONTROLLER_EXECUTABLE);
STAGED_SECONDS(EmptyWindowBaseline, None, EMPTY_ROOT_EXECUTABLE);

}  // namespace

int main(int argc, char** argv) {
  runWithTheGlDriverPreloaded(argv);
  qputenv("QSG_RENDER_LOOP", "basic");
  QCoreApplication::setEventDispatcher(new platform::qt::ClockEventDispatcher);
  QGuiApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
