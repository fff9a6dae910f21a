// The window as the X server of scripts/with-xvfb shows it, painted through
// the application's own Qt loop on the clock event dispatcher.

#include <AppKit/NSWindow.h>
#include <PlatformAppKit/QtWindowRenderer.h>
#include <PlatformQt/ClockEventDispatcher.h>
#include <PlatformQtTesting/ImageColours.h>
#include <PlatformQtTesting/QtLoopUntil.h>
#include <PlatformQtTesting/XServerProbe.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTabBar>
#include <QTabWidget>

#include "PanelRig.h"

namespace cptest {

namespace {

TEST_F(PanelTest, AScreenshotOfTheWindowWithThreeDevices) {
  start({"TK9X", "TK5Y", "DJ7"});
  device(0)->setValue("CS", 1);
  device(1)->setValue("AL", 1);
  device(2)->setMixable(false);
  writePreference("version", "3.1.6");
  writePreference("CopyrightYear", "2026");
  launch();
  app->updateWindows();
  platform::appkit::QtWindowRenderer* renderer = delegate->window->renderer();
  ASSERT_NE(renderer, nullptr);
  QWidget* window = renderer->widget();
  auto* tabs = window->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  // Three device tabs plus "No device".
  ASSERT_EQ(tabs->count(), 4);
  EXPECT_EQ(tabs->tabText(0), "Quenhardt DJ7");
  EXPECT_EQ(tabs->tabText(1), "Quenhardt TK5Y");
  EXPECT_EQ(tabs->tabText(2), "Quenhardt TK9X");
  EXPECT_EQ(tabs->tabBar()->font().pointSizeF(), NSFont::smallSystemFontSize());
  platform::qt::testing::XServerProbe x;
  ASSERT_TRUE(x.isConnected());
  // Asking for winId makes Qt create the native window if there is none yet; the probe needs that
  // id to read pixels from the server.
  const uint32_t id = uint32_t(window->winId());
  // Painted: more than the background in the tab bar and on the first tab.
  using platform::qt::testing::distinctColours;
  QImage shot;
  // Painting reaches the server some time after the update, so the loop runs until the picture has
  // its full size and both regions hold more than 8 colours. A blank window would fail the colour
  // test.
  EXPECT_TRUE(platform::qt::testing::runQtLoopUntil([&] {
    shot = x.windowPixels(id);
    return shot.size() == QSize(480, 380) && distinctColours(shot, QRect(12, 10, 200, 24)) > 8 &&
           distinctColours(shot, QRect(180, 60, 240, 60)) > 8;
  }));
  // The wait above is a non-fatal check, so after a timeout the test gets here with whatever was
  // read last; this stops it before a wrong-sized picture is saved.
  ASSERT_EQ(shot.size(), QSize(480, 380));
  EXPECT_GT(distinctColours(shot, shot.rect()), 16u);
  EXPECT_TRUE(shot.save(QString(SCREENSHOT_DIR) + "/control-panel-three-devices.png"));
}

}  // namespace

}  // namespace cptest

int main(int argc, char** argv) {
  // Qt takes a custom dispatcher only before the application object exists; set later, the loop
  // would not run on the test clock.
  QCoreApplication::setEventDispatcher(new platform::qt::ClockEventDispatcher);
  QApplication qt(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
