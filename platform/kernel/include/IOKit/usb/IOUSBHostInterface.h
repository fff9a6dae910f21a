#pragma once
// One interface of the device's current configuration, published below the
// device; its descriptor is that of the selected alternate setting.

#include <IOKit/IOBufferMemoryDescriptor.h>
#include <IOKit/IOService.h>
#include <IOKit/usb/IOUSBHostPipe.h>

#include <map>
#include <mutex>

class IOUSBHostDevice;

class IOUSBHostInterface : public IOService {
  OSDeclareDefaultStructors(IOUSBHostInterface)

 public:
  static IOUSBHostInterface* withInterface(IOUSBHostDevice* device, UInt8 configurationIndex,
                                           const IOUSBInterfaceDescriptor* descriptor);

  const IOUSBConfigurationDescriptor* getConfigurationDescriptor() const;
  const IOUSBInterfaceDescriptor* getInterfaceDescriptor() const;
  IOUSBHostDevice* getDevice() const { return device_; }

  // Needs the interface held open; sends SET_INTERFACE. The pipes of the old
  // setting are aborted and answer kIOReturnNoDevice from then on.
  IOReturn selectAlternateSetting(UInt8 bAlternateSetting);
  // The pipe of an endpoint of the current setting, retained; null when the
  // setting has no such endpoint.
  IOUSBHostPipe* copyPipe(UInt8 address);
  IOBufferMemoryDescriptor* createIOBuffer(IOOptionBits options, mach_vm_size_t capacity);

  bool matchPropertyTable(OSDictionary* table, SInt32* score) override;
  void stop(IOService* provider) override;

 protected:
  bool handleOpen(IOService* forClient, IOOptionBits options, void* arg) override;
  void free() override;

 private:
  void dropPipes();

  IOUSBHostDevice* device_ = nullptr;  // the provider; retained
  UInt8 configurationIndex_ = 0;
  mutable std::mutex mutex_;  // guards the two below
  size_t descriptorOffset_ = 0;
  std::map<UInt8, IOUSBHostPipe*> pipes_;
};
