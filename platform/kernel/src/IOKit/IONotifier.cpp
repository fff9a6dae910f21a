#include <IOKit/IONotifier.h>

OSDefineMetaClassAndStructors(IONotifier, OSObject)

void IONotifier::remove() {
  if (removed_.exchange(true)) return;
  // Waits for a call in progress on another thread; the lock is recursive
  // so a handler may remove its own notifier.
  { std::lock_guard lock(calling_); }
  release();
}

bool IONotifier::disable() {
  std::lock_guard lock(calling_);
  return enabled_.exchange(false);
}

void IONotifier::enable(bool was) {
  enabled_.store(was);
}
