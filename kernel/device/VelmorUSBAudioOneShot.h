#pragma once
// The one-shot start's waits, shared by both front-ends' engines: the
// streams run for a while and then stay stopped a while; the streams cut
// either wait short with a wake-up. Without the lock nothing waits.

#include <IOKit/IOLocks.h>
#include <IOKit/IOReturn.h>

class VelmorUSBAudioOneShot {
 public:
  using Function = IOReturn (*)(void* context);

  bool init();
  void free();
  // start, at most runMs of waiting, stop, and when neither was woken nor
  // failed at most holdMs more. Answers start's error, else stop's.
  IOReturn run(UInt32 runMs, UInt32 holdMs, Function start, Function stop, void* context);
  void wake();

 private:
  IOLock* lock_ = nullptr;
  bool waiting_ = false;
};
