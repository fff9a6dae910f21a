// mach_msg: sending only; ports are received through their CFMachPort.

#include <mach/message.h>

#include "PortSpace.h"

extern "C" mach_msg_return_t mach_msg(mach_msg_header_t* msg, mach_msg_option_t option,
                                      mach_msg_size_t send_size, mach_msg_size_t, mach_port_name_t,
                                      mach_msg_timeout_t, mach_port_name_t) {
  // A receive bit refuses the whole call, even next to the send bit, so a combined send and
  // receive queues nothing. Options without the send bit are refused too.
  if ((option & MACH_RCV_MSG) != 0 || (option & MACH_SEND_MSG) == 0) return KERN_NOT_SUPPORTED;
  return platform::mach::PortSpace::instance().send(msg, send_size);
}
