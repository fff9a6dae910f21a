#pragma once
// Messages a service sends to its clients and to interest notifications.

#include <IOKit/IOReturn.h>

#define iokit_common_msg(message) (static_cast<UInt32>(0xE0000000u | (message)))

// The service has been terminated; the argument is the terminate options.
#define kIOMessageServiceIsTerminated iokit_common_msg(0x010)
