/*
 * Plugs a simulated monitor into Qt's platform layer, pulls it out again, and checks
 * QuickApplication's screen list and change signal after each step. A second fixture covers a
 * process without a GUI application. The qpa headers are Qt's platform interface, which carries no
 * compatibility promise between versions.
 */
#include <gtest/gtest.h>
#include <qpa/qplatformscreen.h>
#include <qpa/qwindowsysteminterface.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>

#include "QuickApplication.h"
#include "WithCoreApplication.h"
#include "WithGuiApplication.h"

namespace {

using QuickToolkit::QuickApplication;

// A second monitor the platform reports as plugged in.
class ExtraScreen : public QPlatformScreen {
 public:
  QRect geometry() const override { return {1920, 0, 1280, 1024}; }
  int depth() const override { return 32; }
  QImage::Format format() const override { return QImage::Format_RGB32; }
  QString name() const override { return "extra"; }
};

using QuickApplicationTest = WithGuiApplication;
using QuickApplicationWithoutGuiTest = WithCoreApplication;

TEST_F(QuickApplicationTest, ScreensFollowMonitorsAddedAndRemovedPrimaryFirst) {
  QuickApplication application;
  // The test needs a platform that starts with exactly one screen.
  ASSERT_EQ(application.screens().size(), 1);
  EXPECT_EQ(application.screens()[0], QGuiApplication::primaryScreen());
  // Created after the application object, so it counts later changes alone.
  QSignalSpy changed(&application, &QuickApplication::screensChanged);

  // A raw pointer, because a smart pointer would delete the screen again after
  // handleScreenRemoved.
  auto* extra = new ExtraScreen;
  QWindowSystemInterface::handleScreenAdded(extra);
  EXPECT_EQ(changed.count(), 1);
  ASSERT_EQ(application.screens().size(), 2);
  EXPECT_EQ(application.screens()[0], QGuiApplication::primaryScreen());
  EXPECT_EQ(qobject_cast<QScreen*>(application.screens()[1])->name(), "extra");

  QWindowSystemInterface::handleScreenRemoved(extra);  // deletes it
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(application.screens().size(), 1);
}

TEST_F(QuickApplicationWithoutGuiTest, WithoutGuiApplicationThereAreNoScreens) {
  QuickApplication application;
  EXPECT_TRUE(application.screens().isEmpty());
}

}  // namespace
