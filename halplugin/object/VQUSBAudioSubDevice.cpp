#include "VQUSBAudioSubDevice.h"

VQUSBAudioSubDevice::VQUSBAudioSubDevice(AudioObjectID inObjectID, io_object_t inKernelDevice,
                                         UInt32 inIndex)
    : VQUSBAudioDevice(inObjectID, inKernelDevice), mIndex(inIndex) {
  mKernelDeviceReference = GetIOKitObject();
  mKernelDeviceReference.Retain();
}

VQUSBAudioSubDevice::~VQUSBAudioSubDevice() {
  mKernelDeviceReference.Release();
}
