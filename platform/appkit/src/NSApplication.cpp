/*
 * Drives the application: a source on the main run loop drains a queue of events and then updates
 * the windows. postEvent queues an event and signals the source, the loop calls performEvents, and
 * sendQueuedEvents hands each event to sendEvent. run launches first, then turns Qt's loop, or the
 * CFRunLoop when there is no Qt application, until terminate stops it.
 */
#include <AppKit/NSApplication.h>
#include <AppKit/NSWindow.h>
#include <Foundation/NSAutoreleasePool.h>

#include <QCoreApplication>
#include <algorithm>

NSApplication* NSApp = nullptr;

NSApplication::NSApplication() {
  if (NSApp == nullptr) NSApp = this;
  CFRunLoopSourceContext context{};
  context.info = this;
  context.perform = &NSApplication::performEvents;
  source_ = CFRunLoopSourceCreate(kCFAllocatorDefault, 0, &context);
  CFRunLoopAddSource(CFRunLoopGetMain(), source_, kCFRunLoopCommonModes);
}

NSApplication::~NSApplication() {
  // Without this the run loop could still call performEvents with a deleted application.
  CFRunLoopSourceInvalidate(source_);
  CFRelease(source_);
  for (NSEvent* event : queue_) event->release();
  if (NSApp == this) NSApp = nullptr;
}

NSApplication* NSApplication::sharedApplication() {
  // The constructor stores the new object in NSApp.
  if (NSApp == nullptr) new NSApplication;
  return NSApp;
}

void NSApplication::finishLaunching() {
  if (launched_) return;
  launched_ = YES;
  if (delegate_ != nullptr) delegate_->applicationDidFinishLaunching(nullptr);
  updateWindows();
}

void NSApplication::run() {
  running_ = YES;
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  finishLaunching();
  pool->drain();
  // The delegate may have called terminate while launching; the loop below would then start after
  // the request to stop it.
  if (!running_) return;
  sendQueuedEvents();
  if (QCoreApplication::instance() != nullptr) {
    QCoreApplication::exec();
  } else {
    while (running_) CFRunLoopRun();
  }
  running_ = NO;
}

void NSApplication::terminate(id) {
  if (delegate_ != nullptr) delegate_->applicationWillTerminate(nullptr);
  running_ = NO;
  if (QCoreApplication::instance() != nullptr) QCoreApplication::quit();
  CFRunLoopStop(CFRunLoopGetMain());
}

void NSApplication::postEvent(NSEvent* event, BOOL atStart) {
  if (event == nullptr) return;
  // The queue's own reference, which nextEvent passes on to the autorelease pool.
  event->retain();
  {
    std::lock_guard lock(queueLock_);
    if (atStart) {
      queue_.push_front(event);
    } else {
      queue_.push_back(event);
    }
  }
  CFRunLoopSourceSignal(source_);
  CFRunLoopWakeUp(CFRunLoopGetMain());
}

NSEvent* NSApplication::nextEvent() {
  std::lock_guard lock(queueLock_);
  if (queue_.empty()) return nullptr;
  NSEvent* event = queue_.front();
  queue_.pop_front();
  return static_cast<NSEvent*>(event->autorelease());
}

void NSApplication::sendEvent(NSEvent*) {}

void NSApplication::updateWindows() {
  // Loops over a copy, so that a window added or removed during an update does not upset the
  // iteration.
  for (NSWindow* window : std::vector<NSWindow*>(windows_)) window->update();
}

void NSApplication::addWindow(NSWindow* window) {
  windows_.push_back(window);
}

void NSApplication::removeWindow(NSWindow* window) {
  std::erase(windows_, window);
}

void NSApplication::windowDidClose(NSWindow*) {
  const bool anyVisible =
      std::any_of(windows_.begin(), windows_.end(), [](NSWindow* w) { return w->isVisible(); });
  if (!anyVisible && delegate_ != nullptr &&
      delegate_->applicationShouldTerminateAfterLastWindowClosed(this)) {
    terminate(nullptr);
  }
}

void NSApplication::sendQueuedEvents() {
  for (;;) {
    // One pool per event, so what a handler autoreleases is released before the next event.
    NSAutoreleasePool* pool = new NSAutoreleasePool;
    NSEvent* event = nextEvent();
    if (event != nullptr) sendEvent(event);
    pool->drain();
    if (event == nullptr) break;
  }
  updateWindows();
}

void NSApplication::performEvents(void* info) {
  static_cast<NSApplication*>(info)->sendQueuedEvents();
}
