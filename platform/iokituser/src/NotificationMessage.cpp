/*
 * Builds one fixed-size message on the stack, zeroed so that header fields not set here carry no
 * stray data. MACH_MSG_TYPE_COPY_SEND leaves the caller's own right in place, so a port serves
 * many sends.
 */
#include "NotificationMessage.h"

#include <kern/ipc_mig.h>

namespace platform::iokit {

bool sendNotification(mach_port_t port, io_object_t notification, uint32_t messageType,
                      uint64_t messageArgument) {
  NotificationMessage message{};
  message.header.msgh_bits = MACH_MSGH_BITS(MACH_MSG_TYPE_COPY_SEND, 0);
  message.header.msgh_size = sizeof message;
  message.header.msgh_remote_port = port;
  message.notification = notification;
  message.messageType = messageType;
  message.messageArgument = messageArgument;
  return mach_msg_send_from_kernel_proper(&message.header, sizeof message) == MACH_MSG_SUCCESS;
}

}  // namespace platform::iokit
