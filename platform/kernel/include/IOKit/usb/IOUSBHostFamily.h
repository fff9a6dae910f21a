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

// One isochronous transaction of a frame list: the caller sets the request
// count, the host stack the status, the bytes moved and the time it ended.
struct IOUSBHostIsochronousFrame {
  IOReturn status;
  uint32_t requestCount;
  uint32_t completeCount;
  uint32_t reserved;
  AbsoluteTime timeStamp;
};

typedef void (*IOUSBHostIsochronousCompletionAction)(void* owner, void* parameter, IOReturn status,
                                                     IOUSBHostIsochronousFrame* frameList);

// Runs on the pipe's completion context once every frame of the list ended.
struct IOUSBHostIsochronousCompletion {
  void* owner;
  IOUSBHostIsochronousCompletionAction action;
  void* parameter;
};
