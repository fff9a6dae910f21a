#pragma once
// The application: its delegate, windows and event queue. The queue is a
// source of the main thread's CF run loop, so posted events, run-loop timers
// and other sources share one loop on the platform clock. With a Qt
// application the loop is Qt's, which hosts the CF run loop.

#include <AppKit/NSEvent.h>
#include <CoreFoundation/CFRunLoop.h>
#include <Foundation/NSObject.h>

#include <deque>
#include <mutex>
#include <vector>

class NSApplication;
class NSWindow;

class NSApplicationDelegate {
 public:
  virtual ~NSApplicationDelegate() = default;
  virtual void applicationDidFinishLaunching(id /*notification*/) {}
  virtual void applicationWillTerminate(id /*notification*/) {}
  virtual BOOL applicationShouldTerminateAfterLastWindowClosed(NSApplication* /*sender*/) {
    return NO;
  }
};

class NSApplication : public NSObject {
 public:
  // Makes the object the shared application (NSApp) when there is none yet.
  NSApplication();

  // The shared application; one of this class is made when there is none.
  static NSApplication* sharedApplication();

  NSApplicationDelegate* delegate() const { return delegate_; }
  void setDelegate(NSApplicationDelegate* delegate) { delegate_ = delegate; }

  // Tells the delegate that launching finished.
  void finishLaunching();
  // finishLaunching, then the loop until terminate.
  void run();
  BOOL isRunning() const { return running_; }
  // Tells the delegate and ends the loop; the process ends when run returns.
  virtual void terminate(id sender);

  // From any thread: queued at the front or the back, taken on the main thread.
  void postEvent(NSEvent* event, BOOL atStart);
  // The next queued event, autoreleased; null when none is queued.
  NSEvent* nextEvent();
  // Not an AppKit name: sends every queued event. AppKit's loop takes the
  // queued events before it runs the run loop again, so events that queued
  // up during a long call are handled before a timer that fell due meanwhile.
  void sendQueuedEvents();
  // Handles one event; the application's subclass routes its own kinds.
  virtual void sendEvent(NSEvent* event);
  // Brings the windows on screen up to date, after each event.
  void updateWindows();

  const std::vector<NSWindow*>& windows() const { return windows_; }
  // Not AppKit names: a window that is made and one that closed.
  void addWindow(NSWindow* window);
  void removeWindow(NSWindow* window);
  void windowDidClose(NSWindow* window);

 protected:
  ~NSApplication() override;

 private:
  static void performEvents(void* info);

  NSApplicationDelegate* delegate_ = nullptr;  // not retained
  std::vector<NSWindow*> windows_;             // not retained
  BOOL running_ = NO;
  BOOL launched_ = NO;
  std::mutex queueLock_;  // guards queue_
  std::deque<NSEvent*> queue_;
  CFRunLoopSourceRef source_ = nullptr;
};

// The shared application, null until one is made.
extern NSApplication* NSApp;
