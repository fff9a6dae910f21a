#pragma once
// A work loop: one thread and one gate. Event sources added to it run their
// actions on that thread with the gate closed; command gates run actions on
// the caller's thread with the same gate closed, so everything on one work
// loop is serialised. The gate is re-entrant for the thread that holds it.

#include <IOKit/IOTypes.h>
#include <libkern/c++/OSObject.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class IOEventSource;

class IOWorkLoop : public OSObject {
  OSDeclareDefaultStructors(IOWorkLoop)

 public:
  typedef IOReturn (*Action)(OSObject* target, void* arg0, void* arg1, void* arg2, void* arg3);

  static IOWorkLoop* workLoop();

  IOReturn addEventSource(IOEventSource* source);
  IOReturn removeEventSource(IOEventSource* source);
  IOReturn runAction(Action action, OSObject* target, void* arg0 = nullptr, void* arg1 = nullptr,
                     void* arg2 = nullptr, void* arg3 = nullptr);

  void closeGate();
  void openGate();
  bool inGate() const;
  bool onThread() const;

  // For event sources: their work changed (a new deadline, for instance).
  // From another thread it returns once the loop has taken the change in,
  // unless the loop is busy running due work (it looks again after that),
  // so a test that advances the virtual clock next cannot outrun the loop.
  void signalWorkAvailable();
  // Sleeps on event with the gate open, up to deadline (absolute time);
  // the gate is closed again, as deep as before, when it answers.
  int sleepGate(void* event, AbsoluteTime deadline);
  void wakeupGate(void* event, bool oneThread);

 protected:
  bool init() override;
  void free() override;

 private:
  struct Sleeper {
    void* event;
    bool woken;
  };
  void threadMain();
  void finishFree();
  void closeGateLocked(std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;  // guards everything below
  std::condition_variable cv_;
  std::thread::id gateOwner_;
  int gateDepth_ = 0;
  std::vector<Sleeper*> sleepers_;
  std::vector<IOEventSource*> sources_;
  enum class LoopState { Computing, Idle, Firing };
  LoopState state_ = LoopState::Computing;
  UInt64 generation_ = 0;    // counts signals
  UInt64 acknowledged_ = 0;  // the generation the idle loop has taken in
  bool stopping_ = false;
  bool exited_ = false;      // the loop's thread has left its loop
  bool freeOnExit_ = false;  // only touched by the loop's thread
  std::thread thread_;
};
