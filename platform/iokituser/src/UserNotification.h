#pragma once
// What the notification port's messages reach: a notification added on the
// port, which calls its callback on the run loop's thread.

#include <IOKit/IOKitLib.h>

namespace platform::iokit {

class UserNotification {
 public:
  // On the run loop's thread; name is the notification's own.
  virtual void deliver(io_object_t name, const struct NotificationMessage& message) = 0;
  virtual mach_port_t port() const = 0;

 protected:
  ~UserNotification() = default;
};

}  // namespace platform::iokit
