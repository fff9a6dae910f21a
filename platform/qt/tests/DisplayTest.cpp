// Qt on a real display (the X server of scripts/with-xvfb) through the clock
// event dispatcher: what the server holds is what the window painted, a
// translucent window's with its alpha, and input the server synthesizes
// reaches the widgets, on real and on virtual time alike.

#include <PlatformClock/PlatformClock.h>
#include <PlatformQt/ClockEventDispatcher.h>
#include <PlatformQtTesting/QtLoopUntil.h>
#include <PlatformQtTesting/XServerProbe.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QWidget>
#include <memory>
#include <string>

namespace clk = platform::clock;
using platform::qt::testing::runQtLoopUntil;
using platform::qt::testing::XServerProbe;

namespace {

// Keysyms of Latin letters equal their character codes; this is the lower-case a, found unshifted
// on its key.
constexpr uint32_t kKeysymA = 0x61;

enum class Clock { Real, Virtual };

// Each case runs once per clock. SetUp() picks the clock, then installs the dispatcher, then makes
// the application, because Qt takes a custom dispatcher only before the application exists.
class OnDisplay : public testing::TestWithParam<Clock> {
 protected:
  void SetUp() override {
    if (GetParam() == Clock::Virtual) clk::useVirtualClock();
    QCoreApplication::setEventDispatcher(new platform::qt::ClockEventDispatcher);
    // Qt Quick draws with its software renderer: the machine's GL driver is
    // no part of what is tested, and the sanitizers cannot see into it.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    app_ = std::make_unique<QApplication>(argc_, argv_);
    // On another platform plug-in winId() would not be an X window that the probe can query.
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    ASSERT_TRUE(x.isConnected());
  }
  void TearDown() override {
    // The application goes while its clock is still in place. Going back to the real clock
    // afterwards keeps a virtual one from reaching the next case.
    app_.reset();
    clk::useRealClock();
  }

  static void save(const QImage& shot, const char* name) {
    shot.save(QString(DISPLAY_SCREENSHOT_DIR) + "/" + name + ".png");
  }

  // A connection apart from Qt's, so it sees what the server holds and not what Qt believes it has
  // painted.
  XServerProbe x;

 private:
  // QApplication refers to these for its whole life; declared before app_, they are destroyed
  // after it.
  int argc_ = 1;
  char name_[32] = "platform_qt_display_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

TEST_P(OnDisplay, AWidgetWindowPaintsOnTheServerAndAnswersAClickAndAKey) {
  const QColor background(200, 30, 30);
  QWidget window;
  window.setWindowTitle("display test");
  window.resize(320, 200);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, background);
  window.setPalette(palette);
  window.setAutoFillBackground(true);
  QPushButton button("Press", &window);
  button.setGeometry(20, 20, 120, 40);
  QLineEdit field(&window);
  field.setGeometry(20, 100, 200, 30);
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
  window.show();
  // Asking for the id makes sure that the native window exists. X ids fit in 32 bits.
  const uint32_t id = uint32_t(window.winId());

  // Painting arrives some time after show(), so the server is polled. (300, 180) lies outside both
  // controls and must show the background; the button's center, (79, 39), must not. The size is
  // compared first because the image is null until the window can be read.
  ASSERT_TRUE(runQtLoopUntil([&] {
    const QImage pixels = x.windowPixels(id);
    return pixels.size() == QSize(320, 200) && pixels.pixelColor(300, 180) == background &&
           pixels.pixelColor(button.geometry().center()) != background;
  }));
  save(x.windowPixels(id), GetParam() == Clock::Real ? "widgets-real" : "widgets-virtual");

  // Clicks are in screen coordinates, so widget positions are shifted by the window's place on the
  // screen.
  const QPoint origin = x.windowOrigin(id);
  x.click(origin + button.geometry().center());
  ASSERT_TRUE(runQtLoopUntil([&] { return clicks == 1; }));
  // The field needs the focus before the key is sent, or the letter would go elsewhere.
  x.click(origin + field.geometry().center());
  ASSERT_TRUE(runQtLoopUntil([&] { return field.hasFocus(); }));
  x.typeKey(kKeysymA);
  ASSERT_TRUE(runQtLoopUntil([&] { return field.text() == "a"; }));
  // Neither the click on the field nor the key may have pressed the button again.
  EXPECT_EQ(clicks, 1);
}

TEST_P(OnDisplay, AQtQuickWindowRendersFramesThatReachTheServer) {
  QQmlApplicationEngine engine;
  engine.loadData(R"(
    import QtQuick
    import QtQuick.Window
    Window {
      id: root
      width: 200; height: 120; visible: true; title: "quick test"
      property int ticks: 0
      Rectangle {
        anchors.fill: parent
        color: root.ticks % 2 ? "#1e90ff" : "#ff8c00"
      }
      Timer { interval: 20; repeat: true; running: true; onTriggered: root.ticks++ }
    })");
  ASSERT_EQ(engine.rootObjects().size(), 1);
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());
  ASSERT_NE(window, nullptr);
  int frames = 0;
  QObject::connect(window, &QQuickWindow::frameSwapped, [&] { ++frames; });
  const uint32_t id = uint32_t(window->winId());
  const QColor blue("#1e90ff");
  const QColor orange("#ff8c00");
  bool sawBlue = false;
  bool sawOrange = false;
  // Even ticks paint orange and odd ones blue. One read sees one color, so the flags collect both
  // over many polls; seeing both shows that new frames, not just the first, reach the server.
  ASSERT_TRUE(runQtLoopUntil([&] {
    const QImage pixels = x.windowPixels(id);
    if (pixels.size() == QSize(200, 120)) {
      sawBlue |= pixels.pixelColor(100, 60) == blue;
      sawOrange |= pixels.pixelColor(100, 60) == orange;
    }
    return frames >= 6 && sawBlue && sawOrange;
  }));
  save(x.windowPixels(id), GetParam() == Clock::Real ? "quick-real" : "quick-virtual");
  EXPECT_GE(window->property("ticks").toInt(), 2);
}

TEST_P(OnDisplay, ATranslucentWindowIsReadBackWithItsAlpha) {
  QQmlApplicationEngine engine;
  engine.loadData(R"(
    import QtQuick
    import QtQuick.Window
    Window {
      width: 200; height: 120; visible: true; title: "translucent test"
      color: "transparent"
      Rectangle { width: 100; height: 120; color: "#1e90ff" }
    })");
  ASSERT_EQ(engine.rootObjects().size(), 1);
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());
  ASSERT_NE(window, nullptr);
  const uint32_t id = uint32_t(window->winId());
  // The rectangle covers x from 0 to 99, so a blue pixel at (50, 60) shows that the frame has
  // arrived before the transparent half is judged.
  ASSERT_TRUE(runQtLoopUntil([&] {
    const QImage pixels = x.windowPixels(id);
    return pixels.size() == QSize(200, 120) && pixels.pixelColor(50, 60) == QColor("#1e90ff");
  }));
  const QImage pixels = x.windowPixels(id);
  // The probe gives an alpha format only for a window of depth 32; an opaque window of depth 24
  // would fail here.
  EXPECT_TRUE(pixels.hasAlphaChannel());
  // x = 150 is right of the rectangle, where only the transparent window color was drawn.
  EXPECT_EQ(qAlpha(pixels.pixel(150, 60)), 0);
  save(pixels, GetParam() == Clock::Real ? "translucent-real" : "translucent-virtual");
}

INSTANTIATE_TEST_SUITE_P(Clocks, OnDisplay, testing::Values(Clock::Real, Clock::Virtual),
                         [](const auto& info) {
                           // Ends the case names, as in
                           // "Clocks/OnDisplay.ATranslucentWindowIsReadBackWithItsAlpha/RealTime".
                           return info.param == Clock::Real ? "RealTime" : "VirtualTime";
                         });

}  // namespace

// Run whole, each case runs in a child process of its own, as ctest runs the
// cases of the other test programs: Qt Quick keeps its scene graph for the
// process's first application.
int main(int argc, char** argv) {
  // Also registers the parameterized cases, so it must come before the loops that count them.
  testing::InitGoogleTest(&argc, argv);
  // With a filter given, the chosen cases run right here, in one process.
  if (GTEST_FLAG_GET(filter) != "*") return RUN_ALL_TESTS();
  const testing::UnitTest& all = *testing::UnitTest::GetInstance();
  int failed = 0;
  for (int i = 0; i < all.total_test_suite_count(); ++i) {
    const testing::TestSuite& suite = *all.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const std::string name = std::string(suite.name()) + "." + suite.GetTestInfo(j)->name();
      // The parent never makes an application or runs a case itself, so each child starts without
      // any Qt state.
      const pid_t child = fork();
      if (child == 0) {
        GTEST_FLAG_SET(filter, name);
        // _exit ends the child without running the exit handlers it inherited from the parent.
        _exit(RUN_ALL_TESTS());
      }
      int status = 0;
      // A failed fork, a crash and a non-zero exit all count as failures. The order matters:
      // status is meaningful only once waitpid has returned this child. The remaining cases still
      // run.
      if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
          WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "FAILED: %s\n", name.c_str());
        ++failed;
      }
    }
  }
  return failed == 0 ? 0 : 1;
}
