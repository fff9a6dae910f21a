/*
 * Hands the receiver's two calls straight to the process-wide port space, which does the locking
 * and checking, and returns its results unchanged.
 */
#include <PlatformMach/PortReceiver.h>

#include "PortSpace.h"

namespace platform::mach {

kern_return_t setArrivalHandler(mach_port_t port, ArrivalHandler handler, void* info) {
  return PortSpace::instance().setArrivalHandler(port, handler, info);
}

mach_msg_return_t receiveMessage(mach_port_t port, std::vector<std::uint8_t>& message,
                                 size_t& remaining) {
  return PortSpace::instance().receive(port, message, remaining);
}

}  // namespace platform::mach
