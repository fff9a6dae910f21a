#pragma once
// How a port's messages reach their receiver in the process: the platform's
// own side of CFMachPort, which waits on a run loop instead of in mach_msg.

#include <mach/message.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#define PLATFORM_MACH_EXPORT __attribute__((visibility("default")))

namespace platform::mach {

// The largest message a port accepts, header included.
inline constexpr mach_msg_size_t kMaxMessageSize = 4096;
// How many messages a port holds before sends to it fail.
inline constexpr size_t kQueueLimit = 1024;

using ArrivalHandler = void (*)(void* info);

// Calls handler(info) on the sending thread after every message queued on
// the port, and once at once when messages already wait; a null handler
// clears it. The handler runs under the port layer's lock, so it must not
// call into this layer (signalling a run-loop source is fine); once a call
// that clears it has returned, no handler call is in progress.
// KERN_INVALID_NAME unless the task holds the port's receive right.
PLATFORM_MACH_EXPORT kern_return_t setArrivalHandler(mach_port_t port, ArrivalHandler handler,
                                                     void* info);

// Takes the oldest message queued on the port into message; remaining is
// how many are still queued. MACH_RCV_TIMED_OUT when none waits,
// MACH_RCV_INVALID_NAME unless the task holds the port's receive right.
PLATFORM_MACH_EXPORT mach_msg_return_t receiveMessage(mach_port_t port,
                                                      std::vector<std::uint8_t>& message,
                                                      size_t& remaining);

}  // namespace platform::mach
