/*
 * Implements a CFPlugIn object that exposes two COM-style interfaces over a USB device. A caller
 * gets the plug-in interface from create, starts it on a service, then asks queryInterface for the
 * device interface; both lead back to the same instance and reference count. Vendor, product and
 * location come from registry properties of service_ and need no open device. The other device
 * calls look up the kernel object afresh through copyDevice and release it before returning.
 * Opening and closing use opener_ as the client identity, so start has to run before deviceOpen.
 */
#include "USBDevicePlugIn.h"

#include <IOKit/usb/IOUSBHostDevice.h>
#include <PlatformIOKit/KernelObjects.h>
#include <PlatformKernel/UsbReEnumeration.h>

namespace {

// 4547A8AA-9EF3-11D4-A9BD-000A27052861, the bundle's factory.
CFUUIDRef factoryID() {
  return CFUUIDGetConstantUUIDWithBytes(nullptr, 0x45, 0x47, 0xA8, 0xAA, 0x9E, 0xF3, 0x11, 0xD4,
                                        0xA9, 0xBD, 0x00, 0x0A, 0x27, 0x05, 0x28, 0x61);
}

// CFUUIDCreateFromUUIDBytes returns a reference this function owns, hence the CFRelease once the
// comparison is done. The interface argument is a constant UUID and is not released.
bool isInterface(REFIID iid, CFUUIDRef interface) {
  CFUUIDRef asked = CFUUIDCreateFromUUIDBytes(kCFAllocatorDefault, iid);
  bool equal = CFEqual(asked, interface);
  CFRelease(asked);
  return equal;
}

// 00000000-0000-0000-C000-000000000046
CFUUIDRef unknownInterfaceID() {
  return CFUUIDGetConstantUUIDWithBytes(nullptr, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
}

}  // namespace

// The initialisers are positional, so their order must match the interface struct: a reserved
// slot, the three IUnknown calls, version 1 and revision 0, then the plug-in calls.
const IOCFPlugInInterface USBDevicePlugIn::kPlugInTable = {
    nullptr, queryInterface, addRef, release, 1, 0, probe, start, stop,
};

const IOUSBDeviceInterface USBDevicePlugIn::kDeviceTable = {
    nullptr,         queryInterface,   addRef,        release,          deviceOpen,  deviceClose,
    getDeviceVendor, getDeviceProduct, getLocationID, getConfiguration, resetDevice, reEnumerate,
};

// The caller receives the address of plugIn_, whose first member is the table pointer, which gives
// the double indirection COM expects. The initial count of 1 belongs to the caller, who ends it
// with release.
IOCFPlugInInterface** USBDevicePlugIn::create() {
  auto* plugIn = new USBDevicePlugIn;
  return reinterpret_cast<IOCFPlugInInterface**>(&plugIn->plugIn_);
}

// Registering with the factory keeps the bundle's code loaded while the instance lives; the
// destructor makes the balancing call.
USBDevicePlugIn::USBDevicePlugIn() : plugIn_{&kPlugInTable, this}, device_{&kDeviceTable, this} {
  CFPlugInAddInstanceForFactory(factoryID());
}

USBDevicePlugIn::~USBDevicePlugIn() {
  // Closing comes first because copyDevice still needs service_ and close still needs opener_;
  // both are released only afterwards.
  if (IOUSBHostDevice* device = copyDevice()) {
    device->close(opener_);
    device->release();
  }
  if (opener_) opener_->release();
  if (service_) IOObjectRelease(service_);
  CFPlugInRemoveInstanceForFactory(factoryID());
}

// Every interface pointer points at a map whose second member is the instance.
USBDevicePlugIn* USBDevicePlugIn::of(void* self) {
  // The cast works for either map because both begin with one table pointer, so owner sits at the
  // same offset whichever interface self came from.
  return static_cast<InterfaceMap<IUnknownVTbl>*>(self)->owner;
}

HRESULT USBDevicePlugIn::queryInterface(void* self, REFIID iid, LPVOID* ppv) {
  constexpr HRESULT kNoInterface = static_cast<HRESULT>(0x80000004);
  if (!ppv) return kNoInterface;
  USBDevicePlugIn* plugIn = of(self);
  // IUnknown gives plugIn_ whichever interface was asked, so a caller can compare IUnknown
  // pointers to tell whether two interfaces belong to one object.
  if (isInterface(iid, unknownInterfaceID()) || isInterface(iid, kIOCFPlugInInterfaceID)) {
    *ppv = &plugIn->plugIn_;
  } else if (isInterface(iid, kIOUSBDeviceInterfaceID)) {
    *ppv = &plugIn->device_;
  } else {
    *ppv = nullptr;
    return kNoInterface;
  }
  // The new pointer carries its own reference, which the caller must release.
  addRef(self);
  return 0;
}

ULONG USBDevicePlugIn::addRef(void* self) {
  return ++of(self)->references_;
}

ULONG USBDevicePlugIn::release(void* self) {
  USBDevicePlugIn* plugIn = of(self);
  // The count is kept in a local because the instance may be gone by the time it is returned.
  ULONG left = --plugIn->references_;
  if (left == 0) delete plugIn;
  return left;
}

IOReturn USBDevicePlugIn::probe(void*, CFDictionaryRef, io_service_t service, SInt32* order) {
  if (!IOObjectConformsTo(service, kIOUSBDeviceClassName)) return kIOReturnBadArgument;
  if (order) *order = 0;
  return kIOReturnSuccess;
}

IOReturn USBDevicePlugIn::start(void* self, CFDictionaryRef, io_service_t service) {
  USBDevicePlugIn* plugIn = of(self);
  // An instance starts once: stop leaves service_ set, so a later start gets kIOReturnBadArgument.
  // The retain is dropped in the destructor.
  if (plugIn->service_ || IOObjectRetain(service) != kIOReturnSuccess) {
    return kIOReturnBadArgument;
  }
  plugIn->service_ = service;
  plugIn->opener_ = new IOService;
  plugIn->opener_->init();
  return kIOReturnSuccess;
}

IOReturn USBDevicePlugIn::stop(void* self) {
  USBDevicePlugIn* plugIn = of(self);
  if (IOUSBHostDevice* device = plugIn->copyDevice()) {
    device->close(plugIn->opener_);
    device->release();
  }
  return kIOReturnSuccess;
}

// Passes on the reference from copyKernelObject when the object is an IOUSBHostDevice. An object
// of another class is released here, and the caller gets null.
IOUSBHostDevice* USBDevicePlugIn::copyDevice() const {
  OSObject* object = platform::iokit::copyKernelObject(service_);
  IOUSBHostDevice* device = OSDynamicCast(IOUSBHostDevice, object);
  if (!device && object) object->release();
  return device;
}

IOReturn USBDevicePlugIn::readNumber(const char* key, UInt32* value) const {
  if (!value) return kIOReturnBadArgument;
  CFStringRef name = CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingUTF8);
  CFTypeRef number = IORegistryEntryCreateCFProperty(service_, name, kCFAllocatorDefault, 0);
  CFRelease(name);
  // The type is checked before the cast, so a missing or non-numeric property ends as
  // kIOReturnNoDevice.
  bool read = number && CFGetTypeID(number) == CFNumberGetTypeID() &&
              CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt32Type, value);
  if (number) CFRelease(number);
  return read ? kIOReturnSuccess : kIOReturnNoDevice;
}

template <class Action>
IOReturn USBDevicePlugIn::withDevice(void* self, Action action) {
  USBDevicePlugIn* plugIn = of(self);
  IOUSBHostDevice* device = plugIn->copyDevice();
  if (!device) return kIOReturnNoDevice;
  IOReturn result = action(plugIn, device);
  device->release();
  return result;
}

IOReturn USBDevicePlugIn::readShort(const char* key, UInt16* value) const {
  if (!value) return kIOReturnBadArgument;
  UInt32 number = 0;
  IOReturn result = readNumber(key, &number);
  // Keeps the low 16 bits, so 0x12345 would be stored as 0x2345. On failure the caller's value is
  // left untouched.
  if (result == kIOReturnSuccess) *value = static_cast<UInt16>(number);
  return result;
}

IOReturn USBDevicePlugIn::deviceOpen(void* self) {
  return withDevice(self, [](USBDevicePlugIn* plugIn, IOUSBHostDevice* device) -> IOReturn {
    if (device->isInactive()) return kIOReturnNoDevice;
    // isOpen without a client asks about any holder, so a second deviceOpen from this same
    // instance is also refused, although IOService::open would let the holder open again.
    if (device->isOpen() || !device->open(plugIn->opener_)) return kIOReturnExclusiveAccess;
    return kIOReturnSuccess;
  });
}

IOReturn USBDevicePlugIn::deviceClose(void* self) {
  return withDevice(self, [](USBDevicePlugIn* plugIn, IOUSBHostDevice* device) -> IOReturn {
    if (!device->isOpen(plugIn->opener_)) return kIOReturnNotOpen;
    device->close(plugIn->opener_);
    return kIOReturnSuccess;
  });
}

IOReturn USBDevicePlugIn::getDeviceVendor(void* self, UInt16* vendor) {
  return of(self)->readShort(kUSBVendorID, vendor);
}

IOReturn USBDevicePlugIn::getDeviceProduct(void* self, UInt16* product) {
  return of(self)->readShort(kUSBProductID, product);
}

IOReturn USBDevicePlugIn::getLocationID(void* self, UInt32* locationID) {
  return of(self)->readNumber(kUSBDevicePropertyLocationID, locationID);
}

IOReturn USBDevicePlugIn::getConfiguration(void* self, UInt8* configNum) {
  if (!configNum) return kIOReturnBadArgument;
  return withDevice(self, [configNum](USBDevicePlugIn*, IOUSBHostDevice* device) -> IOReturn {
    // Without a configuration descriptor the answer is 0, the USB value for an unconfigured
    // device, and the call still succeeds.
    const IOUSBConfigurationDescriptor* configuration = device->getConfigurationDescriptor();
    *configNum = configuration ? configuration->bConfigurationValue : 0;
    return kIOReturnSuccess;
  });
}

IOReturn USBDevicePlugIn::resetDevice(void* self) {
  USBDevicePlugIn* plugIn = of(self);
  IOUSBHostDevice* device = plugIn->copyDevice();
  if (!device) return kIOReturnNoDevice;
  const IOReturn result = device->isOpen(plugIn->opener_) ? device->reset() : kIOReturnNotOpen;
  device->release();
  return result;
}

IOReturn USBDevicePlugIn::reEnumerate(void* self, UInt32) {
  return withDevice(self, [](USBDevicePlugIn* plugIn, IOUSBHostDevice* device) -> IOReturn {
    if (!device->isOpen(plugIn->opener_)) return kIOReturnNotOpen;
    // This instance gives up its hold before re-enumeration, so even after a failure it must call
    // deviceOpen again before a reset.
    device->close(plugIn->opener_);
    return platform::usb::reEnumerate(device) ? kIOReturnSuccess : kIOReturnNoDevice;
  });
}
