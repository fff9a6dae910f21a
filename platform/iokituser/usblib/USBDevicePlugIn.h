#pragma once
// One USB device plug-in instance: IOCFPlugInInterface and the USB device
// interface over one reference count. Started on a USB device service, it
// reads the device's registry properties and opens, queries, resets and
// re-enumerates the kernel's device object.

#include <IOKit/usb/IOUSBLib.h>

#include <atomic>

class IOService;
class IOUSBHostDevice;

class USBDevicePlugIn {
 public:
  // An instance with one reference, counted for the bundle's factory.
  static IOCFPlugInInterface** create();

 private:
  // What an interface pointer points at: its table and the instance.
  template <class Table>
  struct InterfaceMap {
    const Table* table;
    USBDevicePlugIn* owner;
  };

  USBDevicePlugIn();
  ~USBDevicePlugIn();
  static USBDevicePlugIn* of(void* self);

  static HRESULT queryInterface(void* self, REFIID iid, LPVOID* ppv);
  static ULONG addRef(void* self);
  static ULONG release(void* self);
  static IOReturn probe(void* self, CFDictionaryRef, io_service_t service, SInt32* order);
  static IOReturn start(void* self, CFDictionaryRef, io_service_t service);
  static IOReturn stop(void* self);
  static IOReturn deviceOpen(void* self);
  static IOReturn deviceClose(void* self);
  static IOReturn getDeviceVendor(void* self, UInt16* vendor);
  static IOReturn getDeviceProduct(void* self, UInt16* product);
  static IOReturn getLocationID(void* self, UInt32* locationID);
  static IOReturn getConfiguration(void* self, UInt8* configNum);
  static IOReturn resetDevice(void* self);
  static IOReturn reEnumerate(void* self, UInt32 options);

  static const IOCFPlugInInterface kPlugInTable;
  static const IOUSBDeviceInterface kDeviceTable;

  // The kernel device, retained; null once it has gone.
  IOUSBHostDevice* copyDevice() const;
  // Runs action(instance, device) on the kernel device; kIOReturnNoDevice
  // once it has gone.
  template <class Action>
  static IOReturn withDevice(void* self, Action action);
  IOReturn readNumber(const char* key, UInt32* value) const;
  IOReturn readShort(const char* key, UInt16* value) const;

  InterfaceMap<IOCFPlugInInterface> plugIn_;
  InterfaceMap<IOUSBDeviceInterface> device_;
  std::atomic<ULONG> references_{1};
  io_service_t service_ = 0;
  // The kernel's open client on behalf of this instance.
  IOService* opener_ = nullptr;
};
