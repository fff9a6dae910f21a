#pragma once
// The part every bridge observer shares: a COM-style object (one reference at
// creation) with a pointer back to its bridge, not counted. A library thread
// may be inside Event while the bridge goes away on the main thread: the
// bridge detaches its observer before its storage goes, and detaching waits
// for a call that is under way, so no call reaches a destroyed bridge.

#include <TComObject.h>

#include <mutex>

template <class Derived, class Interface, class Bridge>
class TBridgeObserver : public TComObject<Derived, Interface> {
 public:
  explicit TBridgeObserver(Bridge* bridge) : bridge_(bridge) {}

  void detach() {
    std::lock_guard lock(mutex_);
    bridge_ = nullptr;
  }

 protected:
  // Runs call(bridge) while the bridge is attached; false when it is not.
  template <class Call>
  bool withBridge(Call&& call) {
    std::lock_guard lock(mutex_);
    if (bridge_ == nullptr) return false;
    call(*bridge_);
    return true;
  }

 private:
  std::mutex mutex_;
  Bridge* bridge_;
};
