// The textures of GmImage (view/common/GmImage.qml: an image rendered at 8
// times its size, with mipmaps) at a device pixel ratio of 3.0
// (QT_SCALE_FACTOR=3), on a display with Mesa's software GL.
//
// First the real shell (qrc:/main.qml, hosted as the shell tests host it,
// over a simulated QK20 on virtual time) is asked which GmImages its main
// window holds on the home page: their sources, sizes and whether they are
// drawn. Then a window of the drawn ones the GL can hold is made and drawn
// to its first frame, once as GmImages and, as baseline, once as plain
// images loaded at the size they show (which Qt multiplies by the pixel
// ratio). Counters, in MB of RGBA: "textures" (the window's textures as the
// scene graph has them, a mipmapped one with its chain, a third more) and
// "expected" (the same worked out from the sizes); on the GmImage run also,
// worked out for the whole main window, "images", "mainLoaded" (the decoded
// pixels of every GmImage), "mainTextures" (the drawn ones' textures) and
// "mainAtShownSize" (every one decoded at the size it shows).
//
// Run under scripts/with-xvfb; it lives in the test stage, in
// Applications/DeviceTest.app/Contents/MacOS.
//
// Measured on a Release build (wall time, the fastest of 5 repetitions of
// three frames in one run beside the baseline; a shared 15-core machine,
// two runs at load averages of 24 and 26):
//   the main window's 72 GmImages at ratio 3.0: 932 MB of decoded pixels
//   (131 MB at the size they show); the three drawn on the home page, every
//   one within the GL's largest texture: 175 MB of textures, first frame 499
//   to 517 ms; as plain images at the size they show 18.5 MB, 90 to 102 ms
//   (4.9 to 5.7 times). Measured and worked-out bytes agree.
// A sanitizer build had measured 57 GmImages, 929 MB, 497 ms against 125 ms.
// Before GmImage divided the ratio out, the factor of 8 came on top of it:
// 8,360 MB of decoded pixels, and every full-window background (960 x 540)
// took 23,040 x 12,960 pixels, 1,140 MB, wider than the GL's largest
// texture.
#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QImageReader>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSGTextureProvider>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "GlDriverPreload.h"
#include "ShellRig.h"

namespace {

using devicetest::kMs;
using devicetest::runFor;
using devicetest::runUntil;

constexpr double kMB = 1024.0 * 1024.0;
constexpr double kRatio = 3.0;
// GmImage's factor over the size it shows, before Qt multiplies it by the
// ratio: 8 pixels a point on any screen.
constexpr double kGmImageFactor = 8.0 / kRatio;
// The largest texture side of Mesa's software GL.
constexpr double kLargestTextureSide = 16384;

struct ImageUse {
  QUrl source;
  QSizeF size;
  bool drawn = false;
};

// The side of an image of the size loaded at the factor over the ratio.
QSizeF loadedSize(QSizeF shown, double factor) {
  return {std::round(shown.width() * factor * kRatio),
          std::round(shown.height() * factor * kRatio)};
}

double rgbaBytes(QSizeF pixels) {
  return pixels.width() * pixels.height() * 4;
}

// A mipmapped texture's chain holds a third more.
constexpr double kMipmapChain = 4.0 / 3.0;

bool isGmImage(const QQuickItem* item) {
  return QByteArray(item->metaObject()->className()).startsWith("GmImage_QMLTYPE_");
}

void collect(QQuickItem* item, const std::function<void(QQuickItem*)>& visit) {
  visit(item);
  for (QQuickItem* child : item->childItems()) collect(child, visit);
}

bool drawn(const QQuickItem* item) {
  for (const QQuickItem* at = item; at != nullptr; at = at->parentItem()) {
    if (!at->isVisible() || at->opacity() == 0) return false;
  }
  return true;
}

// The bytes of the textures the window's images have on the GPU.
double textureBytes(QQuickWindow* window) {
  double bytes = 0;
  collect(window->contentItem(), [&](QQuickItem* item) {
    if (!item->isTextureProvider() || item->property("status").toInt() != 1) return;
    QSGTexture* texture = item->textureProvider()->texture();
    if (texture == nullptr) return;
    const double chain = item->property("mipmap").toBool() ? kMipmapChain : 1.0;
    bytes += rgbaBytes(texture->textureSize()) * chain;
  });
  return bytes;
}

// Waits (in real time, at most ten seconds) for the window's next frame.
void waitForFrame(QQuickWindow* window) {
  QEventLoop loop;
  QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
  QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
  window->update();
  loop.exec();
}

// The GmImages the main window holds on the home page of a bound QK20. They
// are looked at, not decoded: the allocation limit is lowered meanwhile, as
// the shell's full-window images at this ratio take more than a gigabyte
// each and the process would not survive them.
class HomePage : public apptest::ShellTest {
 public:
  void TestBody() override {}

  std::vector<ImageUse> look() {
    std::vector<ImageUse> uses;
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1);
    SetUp();
    const devicetest::PluggedMixer mixer = plugMixer("QK20");
    startShell();
    const bool home = shell() != nullptr && runUntil([&] {
                        return shellFlag("splashCompleted") && shellFlag("instanceValid");
                      });
    // The not-connected view's fade and the home page's first frames.
    runFor(3000 * kMs);
    if (home) {
      devicetest::onMainAdvancing([&] {
        collect(shell()->contentItem(), [&](QQuickItem* item) {
          const QUrl source = item->property("source").toUrl();
          if (isGmImage(item) && !source.isEmpty() && !item->size().isEmpty())
            uses.push_back({source, item->size(), drawn(item)});
        });
      });
    }
    TearDown();
    QImageReader::setAllocationLimit(limit);
    return uses;
  }
};

const std::vector<ImageUse>& mainWindowImages() {
  static const std::vector<ImageUse> uses = HomePage().look();
  return uses;
}

// The drawn ones whose texture the GL can hold.
std::vector<ImageUse> drawableOnes(const std::vector<ImageUse>& uses) {
  std::vector<ImageUse> drawable;
  for (const ImageUse& use : uses) {
    const QSizeF pixels = loadedSize(use.size, kGmImageFactor);
    if (use.drawn && pixels.width() <= kLargestTextureSide &&
        pixels.height() <= kLargestTextureSide)
      drawable.push_back(use);
  }
  return drawable;
}

// A window of the images, uncached so that each is decoded again.
QByteArray sceneOf(const std::vector<ImageUse>& uses, bool asGmImage) {
  QByteArray qml = R"(
import QtQuick
import "qrc:/view/common"
Window {
    width: 960; height: 540; visible: true; color: "black"
)";
  for (const ImageUse& use : uses) {
    const QByteArray size =
        QByteArray::number(use.size.width()) + "; height: " + QByteArray::number(use.size.height());
    qml += asGmImage ? "    GmImage { cache: false; width: " + size
                     : "    Image { cache: false; smooth: true; width: " + size +
                           "; sourceSize.width: width; sourceSize.height: height";
    qml += "; source: \"" + use.source.toString().toUtf8() + "\" }\n";
  }
  return qml + "}\n";
}

void firstFrameOf(benchmark::State& state, bool asGmImage) {
  const std::vector<ImageUse>& uses = mainWindowImages();
  const std::vector<ImageUse> drawable = drawableOnes(uses);
  if (drawable.empty()) {
    state.SkipWithError("the shell drew no GmImage");
    return;
  }
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData(sceneOf(drawable, asGmImage), QUrl("qrc:/bench/Images.qml"));
  double measured = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<QObject> scene(component.create());
    auto* window = qobject_cast<QQuickWindow*>(scene.get());
    if (window == nullptr) {
      state.SkipWithError(qPrintable(component.errorString()));
      return;
    }
    waitForFrame(window);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    measured = textureBytes(window);
  }
  const double factor = asGmImage ? kGmImageFactor : 1.0;
  const double chain = asGmImage ? kMipmapChain : 1.0;
  double expected = 0;
  for (const ImageUse& use : drawable) expected += rgbaBytes(loadedSize(use.size, factor)) * chain;
  state.counters["textures"] = measured / kMB;
  state.counters["expected"] = expected / kMB;
  if (!asGmImage) return;
  // The whole main window, worked out from the same sizes.
  double loaded = 0;
  double textures = 0;
  double shown = 0;
  for (const ImageUse& use : uses) {
    const double bytes = rgbaBytes(loadedSize(use.size, kGmImageFactor));
    loaded += bytes;
    if (use.drawn) textures += bytes * kMipmapChain;
    shown += rgbaBytes(loadedSize(use.size, 1.0));
  }
  state.counters["images"] = double(uses.size());
  state.counters["mainLoaded"] = loaded / kMB;
  state.counters["mainTextures"] = textures / kMB;
  state.counters["mainAtShownSize"] = shown / kMB;
}

void BM_FirstFrame_DrawnGmImages(benchmark::State& state) {
  firstFrameOf(state, true);
}
BENCHMARK(BM_FirstFrame_DrawnGmImages)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_FirstFrame_DrawnImagesAtShownSizeBaseline(benchmark::State& state) {
  firstFrameOf(state, false);
}
BENCHMARK(BM_FirstFrame_DrawnImagesAtShownSizeBaseline)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  runWithTheGlDriverPreloaded(argv);
  qputenv("QSG_RENDER_LOOP", "basic");
  qputenv("QT_SCALE_FACTOR", QByteArray::number(kRatio));
  auto application = apptest::makeShellApplication(argc, argv);
  // As the application's main: the images are as large as they come.
  QImageReader::setAllocationLimit(0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  application.reset();
  return 0;
}
