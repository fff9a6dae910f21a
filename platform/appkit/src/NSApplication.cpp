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
  m_source = CFRunLoopSourceCreate(kCFAllocatorDefault, 0, &context);
  CFRunLoopAddSource(CFRunLoopGetMain(), m_source, kCFRunLoopCommonModes);
}

NSApplication::~NSApplication() {
  CFRunLoopSourceInvalidate(m_source);
  CFRelease(m_source);
  for (NSEvent* event : m_queue) event->release();
  if (NSApp == this) NSApp = nullptr;
}

NSApplication* NSApplication::sharedApplication() {
  if (NSApp == nullptr) new NSApplication;
  return NSApp;
}

void NSApplication::finishLaunching() {
  if (m_launched) return;
  m_launched = YES;
  if (m_delegate != nullptr) m_delegate->applicationDidFinishLaunching(nullptr);
  updateWindows();
}

void NSApplication::run() {
  m_running = YES;
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  finishLaunching();
  pool->drain();
  if (!m_running) return;
  sendQueuedEvents();
  if (QCoreApplication::instance() != nullptr) {
    QCoreApplication::exec();
  } else {
    while (m_running) CFRunLoopRun();
  }
  m_running = NO;
}

void NSApplication::terminate(id) {
  if (m_delegate != nullptr) m_delegate->applicationWillTerminate(nullptr);
  m_running = NO;
  if (QCoreApplication::instance() != nullptr) QCoreApplication::quit();
  CFRunLoopStop(CFRunLoopGetMain());
}

void NSApplication::postEvent(NSEvent* event, BOOL atStart) {
  if (event == nullptr) return;
  event->retain();
  {
    std::lock_guard lock(m_queueLock);
    if (atStart) {
      m_queue.push_front(event);
    } else {
      m_queue.push_back(event);
    }
  }
  CFRunLoopSourceSignal(m_source);
  CFRunLoopWakeUp(CFRunLoopGetMain());
}

NSEvent* NSApplication::nextEvent() {
  std::lock_guard lock(m_queueLock);
  if (m_queue.empty()) return nullptr;
  NSEvent* event = m_queue.front();
  m_queue.pop_front();
  return static_cast<NSEvent*>(event->autorelease());
}

void NSApplication::sendEvent(NSEvent*) {}

void NSApplication::updateWindows() {
  for (NSWindow* window : std::vector<NSWindow*>(m_windows)) window->update();
}

void NSApplication::addWindow(NSWindow* window) {
  m_windows.push_back(window);
}

void NSApplication::removeWindow(NSWindow* window) {
  std::erase(m_windows, window);
}

void NSApplication::windowDidClose(NSWindow*) {
  const bool anyVisible =
      std::any_of(m_windows.begin(), m_windows.end(), [](NSWindow* w) { return w->isVisible(); });
  if (!anyVisible && m_delegate != nullptr &&
      m_delegate->applicationShouldTerminateAfterLastWindowClosed(this)) {
    terminate(nullptr);
  }
}

void NSApplication::sendQueuedEvents() {
  for (;;) {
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
