#pragma once

#include <IOKit/IOTypes.h>
#include <IOKit/usb/USB.h>

typedef void (*IOUSBHostCompletionAction)(void* owner, void* parameter, IOReturn status,
                                          uint32_t bytesTransferred);

// Runs on the host controller's completion context.
struct IOUSBHostCompletion {
  void* owner;
  IOUSBHostCompletionAction action;
  void* parameter;
};
