/*
 * Checks how VXScreen scales point sizes, follows a window's orientation and reports safe-area
 * margins, all on Qt's offscreen platform. The scaling tests describe a screen with a chosen
 * resolution in a configuration file, which the platform reads when the application starts. The
 * other tests assign real QQuickWindow objects, resize them and compare the state and signals of
 * the screen. Windows are declared inside the test bodies, so they are gone before the fixture
 * takes down the application.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "SignalLog.h"
#include "VXScreen.h"
#include "WithGuiApplication.h"

namespace {

using VXScreenTest = WithGuiApplication;

// One offscreen screen of the given logical resolution, unscaled.
class VXScreenAtDpi : public WithGuiApplication, public testing::WithParamInterface<int> {
 protected:
  // The base fixture calls this in SetUp, before it creates the application, so the file is
  // written and closed by the time the platform reads it. The result is appended to "offscreen",
  // giving "offscreen:configfile=" and the path. A single arg() call fills both %1 places with the
  // same number.
  QByteArray platformOptions() const override {
    const QString file = folder_.filePath("screens.json");
    QFile config(file);
    EXPECT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("{\"screens\":[{\"name\":\"main\",\"x\":0,\"y\":0,\"width\":1920,"
                                "\"height\":1080,\"logicalDpi\":%1,\"logicalBaseDpi\":%1}]}")
                     .arg(GetParam())
                     .toUtf8());
    return ":configfile=" + file.toUtf8();
  }

 private:
  // Lives as long as the fixture, so the configuration file is still there while the application
  // runs.
  QTemporaryDir folder_;
};

TEST_P(VXScreenAtDpi, PointSizesScaleByBaseOverLogicalDpiAndNeverFallBelowOne) {
  VXScreen screen;
  const int dpi = GetParam();
  // A screen that reports 0 dots per inch leaves sizes as they are.
  const double scale = dpi == 0 ? 1.0 : 72.0 / dpi;
  // At 144 dpi the scale is 72 / 144 = 0.5, so 14 becomes 7, while a base of 144 leaves it at 14.
  // The size 0.5 comes to 0.5, 0.25 and 0.5 for 72, 144 and 0 dpi, each of which is raised to 1.
  EXPECT_DOUBLE_EQ(screen.optimizePointSize(14), 14 * scale);
  EXPECT_DOUBLE_EQ(screen.optimizePointSize(14, 144), 14 * (dpi == 0 ? 1.0 : 144.0 / dpi));
  EXPECT_DOUBLE_EQ(screen.optimizePointSize(0.5), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Dpi, VXScreenAtDpi, testing::Values(72, 144, 0));

TEST_F(VXScreenTest, AssigningAWindowSetsItsOrientationThenReportsTheWindow) {
  VXScreen screen;
  EXPECT_EQ(screen.orientation(), VXScreen::Uninitialized);
  QQuickWindow window;
  window.resize(960, 540);
  SignalLog log;
  log.watch(&screen, &VXScreen::orientationChanged, "orientation");
  log.watch(&screen, &VXScreen::windowChanged, "window");
  screen.setWindow(&window);
  // Both signals go into one log, so their order is checked too: a handler of windowChanged can
  // already read the new orientation.
  EXPECT_EQ(log.take(), (QStringList{"orientation", "window"}));
  EXPECT_EQ(screen.orientation(), VXScreen::Landscape);
  screen.setWindow(&window);
  EXPECT_TRUE(log.take().isEmpty());
}

TEST_F(VXScreenTest, OnlyWidthChangesReevaluateTheOrientation) {
  VXScreen screen;
  QQuickWindow window;
  window.resize(500, 500);
  screen.setWindow(&window);
  EXPECT_EQ(screen.orientation(), VXScreen::Landscape) << "a square window is landscape";
  QSignalSpy changed(&screen, &VXScreen::orientationChanged);
  // 500 by 900 is upright, but only the height changed, so the old answer stays. The next resize
  // changes the width and brings the one signal counted below.
  window.resize(500, 900);
  EXPECT_EQ(screen.orientation(), VXScreen::Landscape);
  window.resize(400, 900);
  EXPECT_EQ(screen.orientation(), VXScreen::Portrait);
  EXPECT_EQ(changed.count(), 1);
}

TEST_F(VXScreenTest, AnEarlierWindowsWidthChangeReevaluatesTheWindowStoredNow) {
  VXScreen screen;
  QQuickWindow earlier;
  earlier.resize(960, 540);
  QQuickWindow now;
  now.resize(960, 540);
  screen.setWindow(&earlier);
  screen.setWindow(&now);
  now.setHeight(1200);
  EXPECT_EQ(screen.orientation(), VXScreen::Landscape);
  // The earlier window is 961 by 540 and still wide itself. Portrait can only come from measuring
  // the stored window, 960 by 1200, whose own height change had gone unnoticed.
  earlier.setWidth(961);
  EXPECT_EQ(screen.orientation(), VXScreen::Portrait);
}

TEST_F(VXScreenTest, MarginsAreZeroWithoutPlatformWindowAndUnchangedMarginsEmitNothing) {
  VXScreen screen;
  EXPECT_EQ(screen.safeAreaMargins(), QMargins());
  QQuickWindow window;
  window.resize(960, 540);
  screen.setWindow(&window);
  EXPECT_EQ(screen.safeAreaTopMargin(), 0);
  // Creates the platform window without showing it, so the margins are now read from a real handle
  // and not from the case without one.
  window.create();
  ASSERT_NE(window.handle(), nullptr);
  QSignalSpy top(&screen, &VXScreen::safeAreaTopMarginChanged);
  QSignalSpy right(&screen, &VXScreen::safeAreaRightMarginChanged);
  screen.updateSafeAreaMargins();
  EXPECT_EQ(screen.safeAreaMargins(), QMargins());
  EXPECT_EQ(top.count(), 0);
  EXPECT_EQ(right.count(), 0);
}

TEST_F(VXScreenTest, ADestroyedWindowReadsAsNone) {
  VXScreen screen;
  auto window = std::make_unique<QQuickWindow>();
  window->resize(300, 600);
  screen.setWindow(window.get());
  EXPECT_EQ(screen.orientation(), VXScreen::Portrait);
  // The screen does not own the window; after its destruction window() must read null and the
  // margins fall back to zero.
  window.reset();
  EXPECT_EQ(screen.window(), nullptr);
  EXPECT_EQ(screen.safeAreaMargins(), QMargins());
}

}  // namespace
