#pragma once
// A matching notification as user space sees it: an iterator over the
// services the kernel notifier handed over, in order. It is armed once it
// has answered its end; then the next service sends one message to the
// port, and the callback drains it, which arms it again.

#include <IOKit/IOService.h>
#include <libkern/c++/OSIterator.h>

#include <deque>
#include <mutex>

#include "EndsWithLastName.h"
#include "ObjectNames.h"
#include "UserNotification.h"

namespace platform::iokit {

class ServiceMatchingNotification : public OSIterator,
                                    public UserNotification,
                                    public EndsWithLastName {
  OSDeclareDefaultStructors(ServiceMatchingNotification)

 public:
  static ServiceMatchingNotification* withCallback(mach_port_t port,
                                                   IOServiceMatchingCallback callback,
                                                   void* refCon);
  // The kernel notification; false when it cannot be made.
  bool start(const OSSymbol* type, OSDictionary* matching, io_object_t name);

  void reset() override {}
  OSObject* getNextObject() override;
  void deliver(io_object_t name, const NotificationMessage& message) override;
  mach_port_t port() const override { return port_; }
  void lastNameReleased() override;

 protected:
  void free() override;

 private:
  static bool handler(void* target, void* refCon, IOService* service, IONotifier* notifier);
  void queue(IOService* service);

  mach_port_t port_ = MACH_PORT_NULL;
  IOServiceMatchingCallback callback_ = nullptr;
  void* refCon_ = nullptr;
  io_object_t name_ = 0;
  IONotifier* notifier_ = nullptr;
  std::mutex mutex_;
  std::deque<IOService*> services_;  // retained
  IOService* current_ = nullptr;     // the last one handed out, retained
  bool armed_ = false;
  bool ended_ = false;
};

}  // namespace platform::iokit
