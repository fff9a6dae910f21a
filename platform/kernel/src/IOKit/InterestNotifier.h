/*
 * Ties a handler to the service it listens to, holding a reference to that service so it outlives
 * the notifier's use of it.
 */
#pragma once
// An interest notification on one service.

#include <IOKit/IOService.h>

namespace platform::kernel {

class InterestNotifier : public IONotifier {
  OSDeclareDefaultStructors(InterestNotifier)

 public:
  bool initWith(IOService* service, IOServiceInterestHandler handler, void* target, void* ref);
  void remove() override;
  IOService* service() const { return service_; }
  void deliver(UInt32 type, void* argument, vm_size_t argSize);

 protected:
  void free() override;

 private:
  IOService* service_ = nullptr;  // retained
  IOServiceInterestHandler handler_ = nullptr;
  // target_ and ref_ go back to the handler unchanged; no reference is taken on them.
  void* target_ = nullptr;
  void* ref_ = nullptr;
};

}  // namespace platform::kernel
