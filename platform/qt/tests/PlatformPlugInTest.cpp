// The clock event dispatcher beside the platform plug-ins that need no
// display: a window-system event the platform queues from its own thread
// wakes the loop sleeping on the virtual clock and reaches the window.

#include <PlatformClock/PlatformClock.h>
#include <PlatformQt/ClockEventDispatcher.h>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <QGuiApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QWindow>
#include <string>
#include <thread>

namespace clk = platform::clock;

namespace {

struct KeyWindow final : QWindow {
  void keyPressEvent(QKeyEvent* event) override { keys += event->text(); }
  QString keys;
};

class OnPlatformPlugIn : public testing::TestWithParam<std::string> {};

TEST_P(OnPlatformPlugIn, AnEventQueuedFromThePlatformsThreadWakesTheLoopAndReachesTheWindow) {
  clk::useVirtualClock();
  QCoreApplication::setEventDispatcher(new platform::qt::ClockEventDispatcher);
  std::string name = "platform_qt_test";
  std::string option = "-platform";
  std::string plugIn = GetParam();
  int argc = 3;
  char* argv[] = {name.data(), option.data(), plugIn.data(), nullptr};
  {
    QGuiApplication app(argc, argv);
    EXPECT_EQ(QGuiApplication::platformName().toStdString(), GetParam());
    KeyWindow window;
    window.show();
    // Made here, as a plug-in registers its devices on this thread: made on
    // first use by the other thread it would belong to no application.
    QInputDevice::primaryKeyboard();
    const std::thread::id loop = std::this_thread::get_id();
    std::thread platformThread([&] {
      EXPECT_TRUE(clk::waitForThread(loop));
      QWindowSystemInterface::handleKeyEvent(&window, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier,
                                             "a");
    });
    while (window.keys.isEmpty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    platformThread.join();
    EXPECT_EQ(window.keys, "a");
  }
  clk::useRealClock();
}

INSTANTIATE_TEST_SUITE_P(PlugIns, OnPlatformPlugIn, testing::Values("offscreen", "minimal"),
                         [](const auto& info) { return info.param; });

}  // namespace
