#pragma once
// The device's 6-byte status interrupt, shared by both device front-ends:
// the AudioControl interface's interrupt IN pipe, its read, and the thread
// call that hands byte 0 of each message to the owner on its work loop.

#include <IOKit/IOBufferMemoryDescriptor.h>
#include <IOKit/IOService.h>
#include <IOKit/IOWorkLoop.h>
#include <IOKit/usb/IOUSBHostDevice.h>
#include <IOKit/usb/IOUSBHostInterface.h>
#include <IOKit/usb/IOUSBHostPipe.h>
#include <kern/thread_call.h>

class VelmorUSBAudioStatusInterrupt {
 public:
  // Runs on the owner's work loop with the message's code.
  using Handler = void (*)(IOService* owner, UInt8 code);

  // Finds the first AudioControl interface among the USB device's children
  // and its first interrupt IN endpoint, and starts the first read. Without
  // either the device runs without the interrupt (success).
  IOReturn start(IOService* owner, IOUSBHostDevice* device, IOWorkLoop* workLoop, Handler handler);
  // Aborts the pipe, gives back a pending call's retain, closes the interface.
  void stop();
  void releaseBuffer();

 private:
  static constexpr UInt32 kBufferSize = 6;

  static void completion(void* owner, void* parameter, IOReturn status, uint32_t transferred);
  static void threadCall(thread_call_param_t interrupt, thread_call_param_t);
  static IOReturn taskAction(OSObject* owner, void* interrupt, void*, void*, void*);
  IOReturn openPipe();
  IOReturn armRead();
  void task();

  IOService* owner_ = nullptr;
  IOWorkLoop* workLoop_ = nullptr;
  Handler handler_ = nullptr;
  thread_call_t threadCall_ = nullptr;
  IOUSBHostInterface* controlInterface_ = nullptr;
  IOUSBHostPipe* pipe_ = nullptr;
  IOBufferMemoryDescriptor* buffer_ = nullptr;
  UInt8* bytes_ = nullptr;
  volatile bool pipeStalled_ = false;
  IOUSBHostCompletion completion_{};
};
