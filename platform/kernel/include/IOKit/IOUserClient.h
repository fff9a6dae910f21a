#pragma once
// The kernel side of a user-space connection (IOServiceOpen). A service
// creates the class its "IOUserClientClass" property names; the client is
// attached to the service and lives until clientClose, the death of its
// task (clientDied) or the service's termination.

#include <IOKit/IOMemoryDescriptor.h>
#include <IOKit/IOService.h>
#include <mach/port.h>

typedef UInt64 io_user_reference_t;

// The arguments of one external method call. Output counts and sizes come
// in as the caller's room and go out as what the method wrote.
struct IOExternalMethodArguments {
  uint32_t version;
  uint32_t selector;
  const uint64_t* scalarInput;
  uint32_t scalarInputCount;
  const void* structureInput;
  uint32_t structureInputSize;
  uint64_t* scalarOutput;
  uint32_t scalarOutputCount;
  void* structureOutput;
  uint32_t structureOutputSize;
};

typedef IOReturn (*IOExternalMethodAction)(OSObject* target, void* reference,
                                           IOExternalMethodArguments* arguments);

// One entry of a dispatch table: the method and the argument counts and
// sizes it takes; kIOUCVariableStructureSize accepts any structure size.
struct IOExternalMethodDispatch {
  IOExternalMethodAction function;
  uint32_t checkScalarInputCount;
  uint32_t checkStructureInputSize;
  uint32_t checkScalarOutputCount;
  uint32_t checkStructureOutputSize;
};

enum : uint32_t { kIOUCVariableStructureSize = 0xffffffff };

class IOUserClient : public IOService {
  OSDeclareDefaultStructors(IOUserClient)

 public:
  virtual bool initWithTask(task_t owningTask, void* securityToken, UInt32 type,
                            OSDictionary* properties);
  virtual bool initWithTask(task_t owningTask, void* securityToken, UInt32 type);

  // The connection was closed by its task; kIOReturnUnsupported unless overridden.
  virtual IOReturn clientClose();
  // The task died; closes the connection.
  virtual IOReturn clientDied();

  // With a dispatch entry: checks the argument counts and sizes against it
  // (kIOReturnBadArgument when they differ) and calls its function with
  // target (this when null). Without one: kIOReturnUnsupported.
  virtual IOReturn externalMethod(uint32_t selector, IOExternalMethodArguments* arguments,
                                  IOExternalMethodDispatch* dispatch = nullptr,
                                  OSObject* target = nullptr, void* reference = nullptr);
  // The memory of a type, retained for the caller; kIOReturnUnsupported
  // unless overridden.
  virtual IOReturn clientMemoryForType(UInt32 type, IOOptionBits* options,
                                       IOMemoryDescriptor** memory);
  // The user's port for the client's messages. The wide form calls the
  // narrow one, which answers kIOReturnUnsupported unless overridden.
  virtual IOReturn registerNotificationPort(mach_port_t port, UInt32 type,
                                            io_user_reference_t refCon);
  virtual IOReturn registerNotificationPort(mach_port_t port, UInt32 type, UInt32 refCon);
};
