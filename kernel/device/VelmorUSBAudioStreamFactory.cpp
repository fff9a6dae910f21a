/*
 * Hands out a new stream for a direction, from an installed function if there is one and otherwise
 * from the two isochronous classes. Setter and creator share one locked record, so a function is
 * read together with the context it was installed with.
 */
#include "VelmorUSBAudioStreamFactory.h"

#include <IOKit/IOLocks.h>

#include "VelmorUSBAudioInputStream3.h"
#include "VelmorUSBAudioOutputStream3.h"

namespace {

struct Factory {
  IOLock* lock = IOLockAlloc();
  VelmorUSBAudioStreamFactoryFunction function = nullptr;
  void* context = nullptr;
};

Factory& factory() {
  static Factory* installed = new Factory;  // used until the bundle unloads
  return *installed;
}

}  // namespace

void VelmorUSBAudioSetStreamFactory(VelmorUSBAudioStreamFactoryFunction function, void* context) {
  Factory& installed = factory();
  IOLockLock(installed.lock);
  installed.function = function;
  installed.context = context;
  IOLockUnlock(installed.lock);
}

VelmorUSBAudioStreamControl* VelmorUSBAudioCreateStream(UInt32 direction) {
  Factory& installed = factory();
  IOLockLock(installed.lock);
  // Copied under the lock but called after its release, so the function may itself install another
  // factory without deadlocking.
  const VelmorUSBAudioStreamFactoryFunction function = installed.function;
  void* const context = installed.context;
  IOLockUnlock(installed.lock);
  if (function) return function(direction, context);
  if (direction == kIODirectionIn) return new VelmorUSBAudioInputStream3;
  return new VelmorUSBAudioOutputStream3;
}
