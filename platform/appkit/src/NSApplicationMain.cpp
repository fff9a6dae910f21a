#include <AppKit/NSApplication.h>
#include <AppKit/NSApplicationMain.h>
#include <Foundation/NSAutoreleasePool.h>
#include <PlatformAppKit/NibRegistry.h>
#include <PlatformQt/ClockEventDispatcher.h>

#include <QApplication>

int NSApplicationMain(int argc, const char* argv[]) {
  QCoreApplication::setEventDispatcher(new platform::qt::ClockEventDispatcher);
  int qtArgc = argc;
  QApplication qt(qtArgc, const_cast<char**>(argv));
  // Closing the last window ends the application through terminate, when the
  // delegate says so, not through Qt.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  NSApplication* application = NSApplication::sharedApplication();
  // What the nib autoreleases while it loads goes with this pool.
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  platform::appkit::loadNib("MainMenu", application);
  pool->drain();
  application->run();
  return 0;
}
