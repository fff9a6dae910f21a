#pragma once
// The message a notification sends to its port: which notification (by its
// name in the task) and, for interest notifications, the message.

#include <IOKit/IOKitLib.h>

namespace platform::iokit {

struct NotificationMessage {
  mach_msg_header_t header;
  io_object_t notification;
  uint32_t messageType;
  uint64_t messageArgument;
};

// Sends to the port with the kernel's send; false when the port is gone.
bool sendNotification(mach_port_t port, io_object_t notification, uint32_t messageType,
                      uint64_t messageArgument);

}  // namespace platform::iokit
