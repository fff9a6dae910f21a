#pragma once
// Mach messages sent by the kernel to a user task's port.

#include <mach/message.h>

// Sends the message without blocking; fails (MACH_SEND_INVALID_DEST) when
// the port's receiver is gone.
mach_msg_return_t mach_msg_send_from_kernel_proper(mach_msg_header_t* msg,
                                                   mach_msg_size_t send_size);
