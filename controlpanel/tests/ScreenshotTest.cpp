#include <AppKit/NSWindow.h>
#include <PlatformAppKit/QtWindowRenderer.h>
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
  ASSERT_EQ(tabs->count(), 4);
  EXPECT_EQ(tabs->tabText(0), "DJ7");
  EXPECT_EQ(tabs->tabText(1), "TK5Y");
  EXPECT_EQ(tabs->tabText(2), "TK9X");
  EXPECT_EQ(tabs->tabBar()->font().pointSizeF(), NSFont::smallSystemFontSize());
  const QImage shot = window->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.width(), 480);
  EXPECT_EQ(shot.height(), 380);
  EXPECT_TRUE(shot.save(QString(SCREENSHOT_DIR) + "/control-panel-three-devices.png"));
}

}  // namespace

}  // namespace cptest

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
