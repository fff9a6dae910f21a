/*
 * Walks a device's children in the service plane and compares interface numbers.
 */
#pragma once
// The interface a simulated device published with this number, or null.

#include <IOKit/usb/IOUSBHostDevice.h>
#include <IOKit/usb/IOUSBHostInterface.h>

inline IOUSBHostInterface* childInterface(IOUSBHostDevice* device, uint8_t number) {
  OSArray* children = device->copyChildEntries(gIOServicePlane);
  IOUSBHostInterface* found = nullptr;
  for (unsigned int i = 0; i < children->getCount(); ++i) {
    auto* interface = OSDynamicCast(IOUSBHostInterface, children->getObject(i));
    // Children of another class come out of the cast as null and are skipped.
    if (interface && interface->getInterfaceDescriptor()->bInterfaceNumber == number) {
      found = interface;
    }
  }
  // Only the array is released; the caller gets no reference to the interface.
  children->release();
  return found;
}
