// A close the window system asks for (a window manager's close button)
// reaches the window as performClose: the window's delegate answers first,
// and the last window's close ends the application through terminate.

#include <AppKit/NSApplication.h>
#include <AppKit/NSWindow.h>
#include <Foundation/NSAutoreleasePool.h>
#include <PlatformAppKit/QtWindowRenderer.h>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace {

// One object answers for both the application and its windows; a test clears mayClose to refuse a
// close and reads terminations afterwards.
struct Delegates final : NSApplicationDelegate, NSWindowDelegate {
  BOOL windowShouldClose(NSWindow*) override { return mayClose; }
  void applicationWillTerminate(id) override { ++terminations; }
  BOOL applicationShouldTerminateAfterLastWindowClosed(NSApplication*) override { return YES; }
  BOOL mayClose = YES;
  int terminations = 0;
};

class WindowCloseTest : public testing::Test {
 protected:
  void SetUp() override {
    app = NSApplication::sharedApplication();
    app->setDelegate(&delegates);
  }
  void TearDown() override {
    app->setDelegate(nullptr);
    pool->drain();
  }
  // The caller owns the window and releases it. It is put on screen here because
  // closeFromTheWindowSystem() needs its native handle.
  NSWindow* shownWindow() {
    auto* window = new NSWindow(NSMakeRect(0, 0, 200, 100));
    window->setDelegate(&delegates);
    window->makeKeyAndOrderFront(nullptr);
    return window;
  }
  // As the platform plug-in delivers a window manager's close request.
  static void closeFromTheWindowSystem(NSWindow* window) {
    QWindow* handle = window->renderer()->widget()->windowHandle();
    // A widget has a window handle only once its native window exists. A failed ASSERT leaves just
    // this helper, not the test.
    ASSERT_NE(handle, nullptr);
    // Synchronous delivery handles the close before the call returns, so the tests can check the
    // result right after it.
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(handle);
  }

  NSAutoreleasePool* pool = new NSAutoreleasePool;
  NSApplication* app = nullptr;
  Delegates delegates;
};

TEST_F(WindowCloseTest, TheWindowsDelegateCanKeepItOpen) {
  NSWindow* window = shownWindow();
  delegates.mayClose = NO;
  closeFromTheWindowSystem(window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->renderer()->widget()->isVisible());
  EXPECT_EQ(delegates.terminations, 0);
  window->release();
}

TEST_F(WindowCloseTest, TheLastWindowsCloseTerminatesTheApplicationOnceAndOnlyThen) {
  NSWindow* first = shownWindow();
  NSWindow* second = shownWindow();
  closeFromTheWindowSystem(first);
  EXPECT_FALSE(first->isVisible());
  EXPECT_FALSE(first->renderer()->widget()->isVisible());
  EXPECT_EQ(delegates.terminations, 0) << "another window is still open";
  // Now no window is left open, so the count goes from 0 to 1; a second terminate would make it 2.
  closeFromTheWindowSystem(second);
  EXPECT_FALSE(second->isVisible());
  EXPECT_EQ(delegates.terminations, 1);
  first->release();
  second->release();
}

}  // namespace

int main(int argc, char** argv) {
  // QApplication reads this when it is constructed, so it must be set before. The offscreen
  // platform needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
