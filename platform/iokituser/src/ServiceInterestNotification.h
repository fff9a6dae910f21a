#pragma once
// An interest notification as user space sees it: each message to the
// service is sent to the port and reaches the callback with the service's
// name, which the notification holds.

#include <IOKit/IOService.h>

#include <mutex>

#include "EndsWithLastName.h"
#include "ObjectNames.h"
#include "UserNotification.h"

namespace platform::iokit {

class ServiceInterestNotification : public OSObject,
                                    public UserNotification,
                                    public EndsWithLastName {
  OSDeclareDefaultStructors(ServiceInterestNotification)

 public:
  static ServiceInterestNotification* withCallback(mach_port_t port, io_service_t service,
                                                   IOServiceInterestCallback callback,
                                                   void* refCon);
  bool start(IOService* service, const OSSymbol* type, io_object_t name);

  void deliver(io_object_t name, const NotificationMessage& message) override;
  mach_port_t port() const override { return port_; }
  void lastNameReleased() override;

 private:
  static IOReturn handler(void* target, void* refCon, UInt32 messageType, IOService* provider,
                          void* messageArgument, vm_size_t argSize);

  mach_port_t port_ = MACH_PORT_NULL;
  io_service_t service_ = 0;  // one reference held until the notification ends
  IOServiceInterestCallback callback_ = nullptr;
  void* refCon_ = nullptr;
  io_object_t name_ = 0;
  std::mutex mutex_;
  IONotifier* notifier_ = nullptr;
};

}  // namespace platform::iokit
