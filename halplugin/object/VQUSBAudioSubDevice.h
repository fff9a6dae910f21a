#pragma once
// One slice of a kernel device presented as a Core Audio device of its own.
// Siblings share the kernel device, its rings and its clock; each has its
// own ids, connection, notification port, run count and mute timer. The
// index says which channels the slice starts at.

#include "VQUSBAudioDevice.h"

class VQUSBAudioSubDevice : public VQUSBAudioDevice {
 public:
  // Takes over the caller's reference to the kernel device and adds one of
  // its own, dropped again in the destructor.
  VQUSBAudioSubDevice(AudioObjectID inObjectID, io_object_t inKernelDevice, UInt32 inIndex);
  ~VQUSBAudioSubDevice() override;

  UInt32 GetIndex() const { return mIndex; }

 private:
  UInt32 mIndex;
  VQUSBAudioIOKitObject mKernelDeviceReference;
};
