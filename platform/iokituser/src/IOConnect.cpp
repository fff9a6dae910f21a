// Connections to user clients: open, close, methods, memory, ports.

#include <IOKit/IOKitLib.h>
#include <PlatformKernel/Tasks.h>

#include <limits>

#include "ObjectNames.h"
#include "UserConnection.h"

using platform::iokit::copyObjectAs;
using platform::iokit::ObjectNames;
using platform::iokit::UserConnection;

// Opens user clients on services and passes calls from user space to them. IOServiceOpen has the
// service create a client for the task, wraps it in a UserConnection and gives that a name; the
// other calls turn the name back into the connection with copyObjectAs, hold that reference while
// they work and release it on the way out. A name that stands for no connection gives
// kIOReturnBadArgument. Method calls go straight to the client's externalMethod, while mapping and
// closing go through the connection.
kern_return_t IOServiceOpen(io_service_t service, task_port_t owningTask, uint32_t type,
                            io_connect_t* connect) {
  if (!connect) return kIOReturnBadArgument;
  task_t task = platform::kernel::tasks::taskForPort(owningTask);
  IOService* provider = copyObjectAs<IOService>(service);
  // Either lookup may have succeeded without the other, so the provider is released only if it was
  // found.
  if (!task || !provider) {
    if (provider) provider->release();
    return kIOReturnBadArgument;
  }
  IOUserClient* client = nullptr;
  IOReturn result = provider->newUserClient(task, nullptr, type, nullptr, &client);
  provider->release();
  if (result != kIOReturnSuccess) return result;
  UserConnection* connection = UserConnection::withClient(client, task);
  // Without a connection nothing would close the client later, so it is closed and released here.
  if (!connection) {
    client->clientClose();
    client->release();
    return kIOReturnNoMemory;
  }
  platform::kernel::tasks::addConnection(task, client);
  *connect = ObjectNames::instance().nameFor(connection);
  connection->release();
  return kIOReturnSuccess;
}

// Closes the connection through a temporary reference, then gives up one reference to the name.
// The close does not wait for the last name reference to go.
kern_return_t IOServiceClose(io_connect_t connect) {
  UserConnection* connection = copyObjectAs<UserConnection>(connect);
  if (!connection) return kIOReturnBadArgument;
  connection->close();
  connection->release();
  return IOObjectRelease(connect);
}

kern_return_t IOConnectCallMethod(io_connect_t connection, uint32_t selector, const uint64_t* input,
                                  uint32_t inputCnt, const void* inputStruct, size_t inputStructCnt,
                                  uint64_t* output, uint32_t* outputCnt, void* outputStruct,
                                  size_t* outputStructCnt) {
  constexpr size_t kLargest = std::numeric_limits<uint32_t>::max();
  size_t outputStructSize = outputStructCnt ? *outputStructCnt : 0;
  // A count without a buffer is refused, while a null buffer with a count of zero is fine. The
  // sizes must fit 32 bits because the argument fields below are that wide: 0x100000010 would
  // otherwise be cut to 0x10.
  if ((inputCnt && !input) || (inputStructCnt && !inputStruct) ||
      (outputCnt && *outputCnt && !output) || (outputStructSize && !outputStruct) ||
      inputStructCnt > kLargest || outputStructSize > kLargest) {
    return kIOReturnBadArgument;
  }
  UserConnection* connect = copyObjectAs<UserConnection>(connection);
  if (!connect) return kIOReturnBadArgument;
  IOExternalMethodArguments arguments{};
  arguments.version = 2;
  arguments.selector = selector;
  arguments.scalarInput = input;
  arguments.scalarInputCount = inputCnt;
  arguments.structureInput = inputStruct;
  arguments.structureInputSize = static_cast<uint32_t>(inputStructCnt);
  arguments.scalarOutput = output;
  // Output counts work both ways: they go in as the room the caller has and come back as what the
  // client left in arguments. With room for 4 values and a client that sets scalarOutputCount to
  // 1, the caller reads 1.
  arguments.scalarOutputCount = outputCnt ? *outputCnt : 0;
  arguments.structureOutput = outputStruct;
  arguments.structureOutputSize = static_cast<uint32_t>(outputStructSize);
  IOReturn result =
      connect->client()->externalMethod(selector, &arguments, nullptr, nullptr, nullptr);
  connect->release();
  // Written back even when the method failed, so a caller that tries again has to set its
  // capacities anew.
  if (outputCnt) *outputCnt = arguments.scalarOutputCount;
  if (outputStructCnt) *outputStructCnt = arguments.structureOutputSize;
  return result;
}

kern_return_t IOConnectCallScalarMethod(io_connect_t connection, uint32_t selector,
                                        const uint64_t* input, uint32_t inputCnt, uint64_t* output,
                                        uint32_t* outputCnt) {
  // The null structure pointers pass the checks because their sizes count as 0.
  return IOConnectCallMethod(connection, selector, input, inputCnt, nullptr, 0, output, outputCnt,
                             nullptr, nullptr);
}

kern_return_t IOConnectCallStructMethod(io_connect_t connection, uint32_t selector,
                                        const void* inputStruct, size_t inputStructCnt,
                                        void* outputStruct, size_t* outputStructCnt) {
  return IOConnectCallMethod(connection, selector, nullptr, 0, inputStruct, inputStructCnt, nullptr,
                             nullptr, outputStruct, outputStructCnt);
}

kern_return_t IOConnectMapMemory64(io_connect_t connect, uint32_t memoryType, task_port_t intoTask,
                                   mach_vm_address_t* atAddress, mach_vm_size_t* ofSize,
                                   IOOptionBits options) {
  // intoTask only has to name a task; the mapping itself is left to the connection, which was
  // given its task when it was opened.
  if (!atAddress || !ofSize || !platform::kernel::tasks::taskForPort(intoTask)) {
    return kIOReturnBadArgument;
  }
  UserConnection* connection = copyObjectAs<UserConnection>(connect);
  if (!connection) return kIOReturnBadArgument;
  kern_return_t result = connection->map(memoryType, options, atAddress, ofSize);
  connection->release();
  return result;
}

kern_return_t IOConnectUnmapMemory64(io_connect_t connect, uint32_t memoryType, task_port_t,
                                     mach_vm_address_t atAddress) {
  UserConnection* connection = copyObjectAs<UserConnection>(connect);
  if (!connection) return kIOReturnBadArgument;
  // The type and the address together tell the connection which mapping to end; the task port is
  // ignored.
  kern_return_t result = connection->unmap(memoryType, atAddress);
  connection->release();
  return result;
}

// A null or dead port skips the step that adds a send right and still reaches the client, which
// decides what it means.
kern_return_t IOConnectSetNotificationPort(io_connect_t connect, uint32_t type, mach_port_t port,
                                           uintptr_t reference) {
  UserConnection* connection = copyObjectAs<UserConnection>(connect);
  if (!connection) return kIOReturnBadArgument;
  // The kernel sends with a right of its own: made from the receive right,
  // or copied from the caller's send right.
  if (MACH_PORT_VALID(port) &&
      mach_port_insert_right(mach_task_self(), port, port, MACH_MSG_TYPE_MAKE_SEND) !=
          KERN_SUCCESS &&
      mach_port_insert_right(mach_task_self(), port, port, MACH_MSG_TYPE_COPY_SEND) !=
          KERN_SUCCESS) {
    connection->release();
    return kIOReturnBadArgument;
  }
  IOReturn result = connection->client()->registerNotificationPort(
      port, type, static_cast<io_user_reference_t>(reference));
  connection->release();
  return result;
}
