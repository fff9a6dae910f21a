// Where the shell's windows open on a screen of two monitors side by side:
// "DP-1" (1920 x 1080 at the origin) and "DP-2" (1280 x 800 to its right).
// The settings the shell starts with name the screen and the position; the
// test reads where the X server shows the windows.

#include <PlatformQtTesting/XServerProbe.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>
#include <QTest>
#include <optional>
#include <string>

#include "ShellRig.h"

namespace apptest {
namespace {

using platform::qt::testing::XServerProbe;

constexpr char kTitle[] = "Velmor QK Controller";

class WindowPlacement : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2) << "the test's X server has two monitors";
    EXPECT_EQ(screens[0]->name(), "DP-1");
    EXPECT_EQ(screens[1]->geometry(), QRect(1920, 0, 1280, 800));
  }

  // Where the X server shows the shell's window, once it shows it at the
  // point (or anywhere, without one).
  std::optional<QPoint> shownAt(QWindow* window, std::optional<QPoint> expected = {}) {
    std::optional<QPoint> origin;
    runUntil(
        [&] {
          if (!window->isExposed()) return false;
          origin = server_.windowOrigin(uint32_t(window->winId()));
          return !expected || *origin == *expected;
        },
        5000 * kMs);
    return origin;
  }

  struct Place {
    const char* screenName;
    int x;
    int y;
  };
  // The shell started over a QK20 with the meter window left open at its
  // place; the meter window once it is visible, else null.
  QQuickWindow* startWithMeterWindowOpen(Place main, Place meter) {
    storeSettings({{"screenName", main.screenName},
                   {"x", main.x},
                   {"y", main.y},
                   {"qkMeterScreenName", meter.screenName},
                   {"qkMeterWindowX", meter.x},
                   {"qkMeterWindowY", meter.y},
                   {"qkMeterWindowVisible", true},
                   {"qkMeterInit", false}});
    plugMixer("QK20");
    startShell();
    if (shell() == nullptr) return nullptr;
    auto* window = qobject_cast<QQuickWindow*>(shellItem("qkMeterWindow"));
    if (window == nullptr || !runUntil([&] { return window->isVisible(); })) return nullptr;
    return window;
  }

  XServerProbe server_;
};

// The item below root (in the item tree) with the object name.
QQuickItem* itemNamed(QQuickItem* root, const QString& name) {
  if (root->objectName() == name) return root;
  for (QQuickItem* child : root->childItems()) {
    if (QQuickItem* found = itemNamed(child, name)) return found;
  }
  return nullptr;
}

// A stored main-window screen and position, and where the window opens.
struct Placement {
  const char* name;
  const char* screenName;
  int x;
  int y;
  QPoint expected;
  const char* expectedScreen;
};

void PrintTo(const Placement& p, std::ostream* out) {
  *out << p.name;
}

class MainWindowPlacement : public WindowPlacement,
                            public testing::WithParamInterface<Placement> {};

TEST_P(MainWindowPlacement, OpensWhereTheSettingsSayWithinItsScreen) {
  const Placement& p = GetParam();
  storeSettings({{"screenName", p.screenName}, {"x", p.x}, {"y", p.y}});
  startShell();
  ASSERT_NE(shell(), nullptr);
  EXPECT_EQ(shownAt(shell(), p.expected), p.expected);
  EXPECT_EQ(shell()->size(), QSize(960, 540));
  EXPECT_EQ(shell()->position(), p.expected);
  EXPECT_EQ(shell()->screen()->name(), p.expectedScreen);
}

INSTANTIATE_TEST_SUITE_P(
    Shell, MainWindowPlacement,
    testing::Values(
        Placement{"onTheSavedScreen", "DP-2:", 2100, 150, {2100, 150}, "DP-2"},
        Placement{"onTheFirstScreen", "DP-1:", 40, 500, {40, 500}, "DP-1"},
        Placement{
            "savedScreenAbsentCentresOnTheCurrentOne", "HDMI-1:", 2100, 150, {480, 270}, "DP-1"},
        Placement{"nothingSavedCentres", "", 0, 0, {480, 270}, "DP-1"},
        Placement{"pastTheRightAndBottomPulledIn", "DP-2:", 3000, 700, {2240, 260}, "DP-2"},
        Placement{"pastTheLeftAndTopPulledIn", "DP-2:", 1500, -80, {1920, 0}, "DP-2"}),
    [](const testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

// A stored scale, the screen the window opens on, and the scale it takes.
struct Scaling {
  const char* name;
  double storedPercent;
  const char* screenName;
  int x;
  double expected;
};

void PrintTo(const Scaling& s, std::ostream* out) {
  *out << s.name;
}

class StoredScale : public WindowPlacement, public testing::WithParamInterface<Scaling> {};

TEST_P(StoredScale, TooLargeForTheScreenFallsBackTo100Percent) {
  const Scaling& s = GetParam();
  storeSettings(
      {{"screenName", s.screenName}, {"x", s.x}, {"y", 0}, {"scaleSize", s.storedPercent}});
  startShell();
  ASSERT_NE(shell(), nullptr);
  ASSERT_TRUE(shownAt(shell()));
  EXPECT_DOUBLE_EQ(shell()->property("scaleSize").toDouble(), s.expected);
  EXPECT_DOUBLE_EQ(shellItem("settingsView")->property("scaleSize").toDouble(), s.expected);
  EXPECT_EQ(shell()->size(), QSize(int(960 * s.expected), int(540 * s.expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Shell, StoredScale,
    testing::Values(Scaling{"doubleOnTheSmallScreen", 200, "DP-2:", 1920, 1.0},
                    Scaling{"oneAndAHalfOnTheSmallScreen", 150, "DP-2:", 1920, 1.0},
                    Scaling{"oneAndAHalfOnTheLargeScreen", 150, "DP-1:", 0, 1.5}),
    [](const testing::TestParamInfo<Scaling>& info) { return std::string(info.param.name); });

TEST_F(WindowPlacement, TheMeterWindowReopensOnTheSecondScreenWhereItWasLeft) {
  QQuickWindow* meter = startWithMeterWindowOpen({"DP-1:", 600, 300}, {"DP-2:", 2400, 200});
  ASSERT_NE(meter, nullptr);
  EXPECT_EQ(shownAt(meter, QPoint(2400, 200)), QPoint(2400, 200));
  EXPECT_EQ(meter->screen()->name(), "DP-2");
  EXPECT_EQ(shownAt(shell(), QPoint(600, 300)), QPoint(600, 300));
  EXPECT_EQ(shell()->screen()->name(), "DP-1");
  // The desktop of both monitors as the X server shows it. The meter
  // window is transparent: Mesa's software GL leaves such a window black on
  // this X server, so what it draws is saved from its scene graph as well.
  runFor(1000 * kMs);
  const QImage desktop = server_.screenPixels();
  ASSERT_EQ(desktop.size(), QSize(3200, 1080));
  EXPECT_NE(desktop.pixel(600 + 480, 300 + 530), desktop.pixel(10, 10))
      << "the background is drawn";
  EXPECT_TRUE(desktop.save(SHELL_SCREENSHOT_DIR "/two-screens.png"));
  EXPECT_TRUE(meter->grabWindow().save(SHELL_SCREENSHOT_DIR "/meter-window-on-dp-2.png"));
}

TEST_F(WindowPlacement, AWindowNeverMovedReopensWhereItFirstOpened) {
  startShell();
  ASSERT_NE(shell(), nullptr);
  EXPECT_EQ(shownAt(shell(), QPoint(480, 270)), QPoint(480, 270));
  stopShell();
  startShell();
  ASSERT_NE(shell(), nullptr);
  EXPECT_EQ(shownAt(shell(), QPoint(480, 270)), QPoint(480, 270));
  EXPECT_EQ(shell()->screen()->name(), "DP-1");
}

// A larger scale grows the window from its top-left corner; what would go
// past the screen's right or bottom edge is pulled back in.
TEST_F(WindowPlacement, AScaleChangeKeepsTheWindowInsideItsScreen) {
  storeSettings({{"screenName", "DP-1:"}, {"x", 480}, {"y", 270}});
  startShell();
  ASSERT_NE(shell(), nullptr);
  ASSERT_EQ(shownAt(shell(), QPoint(480, 270)), QPoint(480, 270));
  onMainAdvancing([&] { shellItem("settingsView")->setProperty("scaleSize", 1.75); });
  EXPECT_EQ(shell()->size(), QSize(1680, 945));
  EXPECT_EQ(shownAt(shell(), QPoint(240, 135)), QPoint(240, 135));
  EXPECT_TRUE(QRect(0, 0, 1920, 1080).contains(shell()->geometry())) << "on DP-1";
}

// The meter window's handle dragged to the right, through the window
// system's pointer events: the size holds once the handle is released, and
// the next start opens the window at it.
TEST_F(WindowPlacement, TheMeterWindowKeepsTheSizeItsHandleGaveIt) {
  QQuickWindow* meter = startWithMeterWindowOpen({"DP-1:", 100, 100}, {"DP-1:", 1300, 200});
  ASSERT_NE(meter, nullptr);
  ASSERT_TRUE(shownAt(meter, QPoint(1300, 200)));
  runFor(500 * kMs);
  const QSize before = meter->size();
  QQuickItem* handle = itemNamed(meter->contentItem(), "resizeHandle");
  ASSERT_NE(handle, nullptr);
  const QPoint grip =
      handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
  constexpr int kDrag = 60;
  onMainAdvancing([&] { QTest::mousePress(meter, Qt::LeftButton, {}, grip); });
  for (int dx = 10; dx <= kDrag; dx += 10) {
    onMainAdvancing([&] { QTest::mouseMove(meter, grip + QPoint(dx, 0)); });
    runFor(20 * kMs);
  }
  runFor(200 * kMs);
  onMainAdvancing([&] { QTest::mouseRelease(meter, Qt::LeftButton, {}, grip + QPoint(kDrag, 0)); });
  runFor(1000 * kMs);
  const QSize resized = meter->size();
  EXPECT_EQ(resized.width(), before.width() + kDrag);
  EXPECT_GT(resized.height(), before.height()) << "the proportions stay";

  stopShell();
  startShell();
  ASSERT_NE(shell(), nullptr);
  meter = qobject_cast<QQuickWindow*>(shellItem("qkMeterWindow"));
  ASSERT_NE(meter, nullptr);
  ASSERT_TRUE(runUntil([&] { return meter->isVisible(); }));
  runFor(500 * kMs);
  EXPECT_EQ(meter->size(), resized);
}

}  // namespace
}  // namespace apptest
