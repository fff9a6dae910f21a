// A USB device plug-in that starts on any device but refuses the device
// interface: the plug-in interface of a device that cannot be asked.

#include <IOKit/usb/IOUSBLib.h>

#include <atomic>

namespace {

// The table pointer must stay the first member: callers treat the instance as a pointer to a
// pointer to the function table. The count starts at 1, the reference handed to whoever called the
// factory.
struct Instance {
  const IOCFPlugInInterface* table;
  std::atomic<ULONG> references{1};
};

bool isInterface(REFIID iid, CFUUIDRef interface) {
  CFUUIDRef asked = CFUUIDCreateFromUUIDBytes(kCFAllocatorDefault, iid);
  const bool equal = CFEqual(asked, interface);
  // The UUID comes from a Create function, so it is owned here and has to be released.
  CFRelease(asked);
  return equal;
}

ULONG addRef(void* self) {
  return ++static_cast<Instance*>(self)->references;
}

ULONG release(void* self) {
  auto* instance = static_cast<Instance*>(self);
  // Kept in a local because the instance may be gone when the count is returned.
  const ULONG left = --instance->references;
  if (left == 0) delete instance;
  return left;
}

HRESULT queryInterface(void* self, REFIID iid, LPVOID* ppv) {
  if (!ppv) return HRESULT(0x80000004);
  // Any other interface gets E_NOINTERFACE and a null result, including the device interface a USB
  // client asks for next.
  if (!isInterface(iid, kIOCFPlugInInterfaceID)) {
    *ppv = nullptr;
    return HRESULT(0x80000004);
  }
  addRef(self);
  *ppv = self;
  return 0;
}

IOReturn probe(void*, CFDictionaryRef, io_service_t, SInt32* order) {
  if (order) *order = 0;
  return kIOReturnSuccess;
}

IOReturn start(void*, CFDictionaryRef, io_service_t) {
  return kIOReturnSuccess;
}

IOReturn stop(void*) {
  return kIOReturnSuccess;
}

const IOCFPlugInInterface kTable = {nullptr, queryInterface, addRef, release, 1,
                                    0,       probe,          start,  stop};

}  // namespace

extern "C" __attribute__((visibility("default"))) void* NoDeviceInterfaceFactory(CFAllocatorRef,
                                                                                 CFUUIDRef type) {
  // Creates an instance for the USB device user client type only.
  if (!type || !CFEqual(type, kIOUSBDeviceUserClientTypeID)) return nullptr;
  return new Instance{&kTable};
}
