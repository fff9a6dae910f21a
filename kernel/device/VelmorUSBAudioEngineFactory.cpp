/*
 * Keeps one factory function with its context for the whole bundle and calls it to make engines.
 * Both are set and copied under one lock, so a function is never paired with another's context.
 */
#include "VelmorUSBAudioEngineFactory.h"

#include <IOKit/IOLocks.h>

namespace {

struct Factory {
  IOLock* lock = IOLockAlloc();
  VelmorUSBAudioEngineFactoryFunction function = nullptr;
  void* context = nullptr;
};

Factory& factory() {
  static Factory* installed = new Factory;  // used until the bundle unloads
  return *installed;
}

}  // namespace

void VelmorUSBAudioSetEngineFactory(VelmorUSBAudioEngineFactoryFunction function, void* context) {
  Factory& installed = factory();
  IOLockLock(installed.lock);
  installed.function = function;
  installed.context = context;
  IOLockUnlock(installed.lock);
}

VelmorUSBAudioEngineControl* VelmorUSBAudioCreateEngine() {
  Factory& installed = factory();
  IOLockLock(installed.lock);
  const VelmorUSBAudioEngineFactoryFunction function = installed.function;
  void* const context = installed.context;
  IOLockUnlock(installed.lock);
  // Called outside the lock, so a factory may itself install another without deadlock.
  return function ? function(context) : nullptr;
}
