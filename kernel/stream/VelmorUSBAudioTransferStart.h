#pragma once
// Starting and stopping an engine's isochronous streams, shared by both
// front-ends' engines: each stream prepared at its alternate setting with
// its pipe, the lists prepared ahead queued in turn from a settled USB
// frame number, and at the stop the pipes freed back to the zero-bandwidth
// setting. The arrays hold VelmorUSBAudioStreamControl objects.

#include <IOKit/usb/IOUSBHostDevice.h>
#include <libkern/c++/OSArray.h>

struct VelmorUSBAudioTransferStart {
  // In the outputs-follow-input mode the input stream starts one output
  // list per 20 input frames, four in all.
  static constexpr UInt32 kFramesPerOutputStart = 20;
  static constexpr UInt32 kOutputListsToStart = 4;
  // The one-shot runs this much longer in that mode.
  static constexpr UInt32 kOneShotFollowExtraMs = 80;

  // framesPerOutputStart 0: the input starts no output lists.
  static IOReturn prepare(OSArray* streams, bool inputAsynchronous, UInt32 framesPerOutputStart,
                          UInt32 outputListsToStart);
  // The first read of the frame number is not used; then it is read until
  // two reads agree (at most ten).
  static UInt64 settledFrameNumber(IOUSBHostDevice* usb);
  // Every stream queues list *listIndex; the first at startFrame, the
  // others after it. *listIndex is the next list, or -1 when all are queued.
  static IOReturn startLists(OSArray* streams, SInt32* listIndex, UInt64 startFrame);
  // Inputs and outputs in turn until both queued their lists prepared
  // ahead; outputs that follow the input are started by it instead.
  static IOReturn start(OSArray* inputs, OSArray* outputs, UInt64 startFrame,
                        bool outputsFollowInput);
  // Stops at the first stream that is none; *result keeps the first error.
  static void stop(OSArray* streams, IOReturn* result);
};
