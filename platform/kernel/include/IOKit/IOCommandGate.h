#pragma once

#include <IOKit/IOEventSource.h>

class IOCommandGate : public IOEventSource {
  OSDeclareDefaultStructors(IOCommandGate)

 public:
  typedef IOReturn (*Action)(OSObject* owner, void* arg0, void* arg1, void* arg2, void* arg3);

  static IOCommandGate* commandGate(OSObject* owner, Action action = nullptr);

  // Runs the action on the calling thread with the work loop's gate closed;
  // an action may run further actions on the same gate.
  IOReturn runAction(Action action, void* arg0 = nullptr, void* arg1 = nullptr,
                     void* arg2 = nullptr, void* arg3 = nullptr);
  IOReturn runCommand(void* arg0 = nullptr, void* arg1 = nullptr, void* arg2 = nullptr,
                      void* arg3 = nullptr);
  // Inside an action: opens the gate while waiting for commandWakeup.
  IOReturn commandSleep(void* event, UInt32 interruptible = THREAD_ABORTSAFE);
  IOReturn commandSleep(void* event, AbsoluteTime deadline, UInt32 interruptible);
  void commandWakeup(void* event, bool oneThread = false);

  void checkForWork(UInt64) override {}
};
