/*
 * Supplies the base behaviour of a user client: closing, memory mapping and notification ports
 * report unsupported unless a subclass overrides them. Overloads funnel into one another, so a
 * subclass may override just the one it needs. External calls are checked against a dispatch entry
 * before its function runs.
 */
#include <IOKit/IOUserClient.h>

OSDefineMetaClassAndStructors(IOUserClient, IOService)

bool IOUserClient::initWithTask(task_t, void*, UInt32, OSDictionary* properties) {
  return IOService::init(properties);
}

bool IOUserClient::initWithTask(task_t owningTask, void* securityToken, UInt32 type) {
  return initWithTask(owningTask, securityToken, type, nullptr);
}

IOReturn IOUserClient::clientClose() {
  return kIOReturnUnsupported;
}

// Goes through the virtual clientClose(), so a subclass that overrides closing gets the same
// cleanup when its client dies.
IOReturn IOUserClient::clientDied() {
  return clientClose();
}

namespace {

bool sizeFits(uint32_t wanted, uint32_t given) {
  return wanted == kIOUCVariableStructureSize || wanted == given;
}

}  // namespace

// Scalar counts must match exactly, while a structure size may be declared variable. The entry's
// function gets this client as target when the caller names none.
IOReturn IOUserClient::externalMethod(uint32_t, IOExternalMethodArguments* arguments,
                                      IOExternalMethodDispatch* dispatch, OSObject* target,
                                      void* reference) {
  if (!dispatch || !dispatch->function) return kIOReturnUnsupported;
  if (!arguments) return kIOReturnBadArgument;
  if (arguments->scalarInputCount != dispatch->checkScalarInputCount ||
      !sizeFits(dispatch->checkStructureInputSize, arguments->structureInputSize) ||
      arguments->scalarOutputCount != dispatch->checkScalarOutputCount ||
      !sizeFits(dispatch->checkStructureOutputSize, arguments->structureOutputSize)) {
    return kIOReturnBadArgument;
  }
  return dispatch->function(target ? target : this, reference, arguments);
}

IOReturn IOUserClient::clientMemoryForType(UInt32, IOOptionBits*, IOMemoryDescriptor**) {
  return kIOReturnUnsupported;
}

// Keeps only the low 32 bits of refCon for the narrower overload.
IOReturn IOUserClient::registerNotificationPort(mach_port_t port, UInt32 type,
                                                io_user_reference_t refCon) {
  return registerNotificationPort(port, type, static_cast<UInt32>(refCon));
}

IOReturn IOUserClient::registerNotificationPort(mach_port_t, UInt32, UInt32) {
  return kIOReturnUnsupported;
}
