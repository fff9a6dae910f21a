/*
 * Sends a Mach message without receiving a reply; with no timeout set, the send may block.
 */
#include <kern/ipc_mig.h>

mach_msg_return_t mach_msg_send_from_kernel_proper(mach_msg_header_t* msg,
                                                   mach_msg_size_t send_size) {
  return mach_msg(msg, MACH_SEND_MSG, send_size, 0, MACH_PORT_NULL, MACH_MSG_TIMEOUT_NONE,
                  MACH_PORT_NULL);
}
