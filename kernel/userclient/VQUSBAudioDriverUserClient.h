#pragma once
// The one door from user space into a VelmorUSBAudioDevice3: the audio
// server plug-in opens one connection per device object, calls its six
// methods, maps the status block and the two rings, and registers a port
// for the device's notifications. Each connection keeps its own count of
// the hardware starts it made, so that its close or death gives back
// exactly those.

#include <IOKit/IOLocks.h>
#include <IOKit/IOUserClient.h>

class VelmorUSBAudioDevice3;

class VQUSBAudioDriverUserClient : public IOUserClient {
  OSDeclareDefaultStructors(VQUSBAudioDriverUserClient)

 public:
  bool initWithTask(task_t owningTask, void* securityID, UInt32 type,
                    OSDictionary* properties) override;
  using IOUserClient::initWithTask;
  bool start(IOService* provider) override;
  bool didTerminate(IOService* provider, IOOptionBits options, bool* defer) override;
  IOReturn clientClose() override;
  IOReturn externalMethod(uint32_t selector, IOExternalMethodArguments* arguments,
                          IOExternalMethodDispatch* dispatch, OSObject* target,
                          void* reference) override;
  IOReturn clientMemoryForType(UInt32 type, IOOptionBits* options,
                               IOMemoryDescriptor** memory) override;
  IOReturn registerNotificationPort(mach_port_t port, UInt32 type, UInt32 refCon) override;
  using IOUserClient::registerNotificationPort;
  VelmorUSBAudioDevice3* device() const { return device_; }

 protected:
  void free() override;

 private:
  static constexpr uint32_t kMethodCount = 6;
  static const IOExternalMethodDispatch sMethodTable[kMethodCount];

  static IOReturn method_Open(OSObject* target, void*, IOExternalMethodArguments*);
  static IOReturn method_Close(OSObject* target, void*, IOExternalMethodArguments*);
  static IOReturn method_StartHardware(OSObject* target, void*, IOExternalMethodArguments*);
  static IOReturn method_StopHardware(OSObject* target, void*, IOExternalMethodArguments*);
  static IOReturn method_GetControlValue(OSObject* target, void*,
                                         IOExternalMethodArguments* arguments);
  static IOReturn method_SetControlValue(OSObject* target, void*,
                                         IOExternalMethodArguments* arguments);

  IOReturn startHardware();
  // Gives back one of this connection's starts; false when it has none.
  bool stopHardware();
  // Close or termination: every start of this connection is given back,
  // the device closed when this connection has it open, its port slot freed.
  void endConnection();
  // Frees the status block's lock word when this connection's reader holds it.
  void releaseStatusReader();
  // The value this connection's reader takes the lock word to.
  UInt32 lockOwnerValue();

  task_t task_ = nullptr;
  VelmorUSBAudioDevice3* device_ = nullptr;  // the provider, retained
  IOLock* lock_ = nullptr;                   // guards startCount_ and statusMemory_
  UInt32 startCount_ = 0;
  // The status block as handed to this connection, held so that a lock
  // word this connection's task left taken can be freed at its end, also
  // after the device let the block go. Under lock_.
  IOMemoryDescriptor* statusMemory_ = nullptr;
  UInt32 lockOwner_ = 0;         // set at init, never changed
  bool lockOwnerAsked_ = false;  // under lock_
};
