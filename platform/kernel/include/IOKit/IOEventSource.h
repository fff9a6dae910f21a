#pragma once

#include <IOKit/IOTypes.h>
#include <libkern/c++/OSObject.h>

#include <atomic>

class IOWorkLoop;

class IOEventSource : public OSObject {
  OSDeclareAbstractStructors(IOEventSource)

 public:
  // Each kind of source has its own action type, stored as this one.
  typedef void (*Action)();

  virtual bool init(OSObject* owner, Action action = nullptr);
  using OSObject::init;
  virtual void enable();
  virtual void disable();
  bool isEnabled() const { return enabled_.load(); }
  OSObject* getOwner() const { return owner_; }
  IOWorkLoop* getWorkLoop() const { return workLoop_.load(); }
  virtual void setWorkLoop(IOWorkLoop* workLoop);

  // When the source next needs the work loop's thread (absolute time;
  // UINT64_MAX: not). Read without the gate.
  virtual UInt64 nextDeadline() const { return UINT64_MAX; }
  // On the work loop thread with the gate closed: does the work due by now.
  virtual void checkForWork(UInt64 now) = 0;

 protected:
  OSObject* owner_ = nullptr;  // not retained: the owner holds this source
  Action action_ = nullptr;
  std::atomic<IOWorkLoop*> workLoop_{nullptr};  // read by the loop's thread
  std::atomic<bool> enabled_{true};
};
