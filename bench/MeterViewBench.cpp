// The QK Controller's meters on a real display (run under scripts/with-xvfb:
// Xvfb, Qt's xcb platform, Mesa's software OpenGL, the basic render loop).
//
// Frame: one paint of the surround meter's ripple canvas (85 x 85) holding
// its most ripples, 14 (two a channel), from the request to the swapped
// frame, in CPU time of the process; baseline the same frame of the empty
// canvas.
//
// CPU per second: a simulated QK20 streams its meters to the bridge, which
// ticks every 50 ms; the open meter tab, the meter window (at its design
// size) and six bar meters (redrawn every 40 ms) follow it, beside the bridge
// and the device layer's meter path alone (the same mixer, no meter on
// screen; the path by itself is measured by meter_path_bench). Each
// iteration is one second of wall time; its time is the process's CPU
// seconds in that second. Counters: ticks and frames (swapped by the main
// window and the meter window) a second.
//
// Run: scripts/with-xvfb <test stage>/Applications/DeviceTest.app/Contents/MacOS/meter_view_bench
//
// Baseline note (Release; 15-core development machine shared with other
// builds, figures moving by up to a half with its load; CPU seconds per
// second, so 10 ms is 1 % of one core; the mixer's levels move at every
// tick). The frames, over three to six runs:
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
#include <ctime>
#include <memory>
#include <string>

#include "GlDriverPreload.h"
#include "QKTestRig.h"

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
        meter.updateMeter(1)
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
