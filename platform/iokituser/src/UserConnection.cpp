/*
 * Carries memory mapping and closing for one opened user client. map asks the client for a memory
 * descriptor, maps it into the process and records the address; unmap accepts only an address and
 * type recorded there. Whatever is still recorded is unmapped in free, before the client's
 * reference goes.
 */
#include "UserConnection.h"

#include <IOKit/IOBufferMemoryDescriptor.h>
#include <PlatformKernel/Tasks.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform::iokit {

OSDefineMetaClassAndStructors(UserConnection, OSObject)

UserConnection* UserConnection::withClient(IOUserClient* client, task_t task) {
  UserConnection* connection = new UserConnection;
  if (!connection->init()) {
    connection->release();
    return nullptr;
  }
  connection->client_ = client;
  connection->task_ = task;
  return connection;
}

void UserConnection::close() {
  // removeConnection decides whether this call is the one that closes, so a repeated close does
  // not reach clientClose again.
  if (kernel::tasks::removeConnection(task_, client_)) client_->clientClose();
}

kern_return_t UserConnection::map(uint32_t type, IOOptionBits options, mach_vm_address_t* address,
                                  mach_vm_size_t* size) {
  IOOptionBits memoryOptions = 0;
  IOMemoryDescriptor* memory = nullptr;
  IOReturn result = client_->clientMemoryForType(type, &memoryOptions, &memory);
  if (result != kIOReturnSuccess) return result;
  // A user client that answers success without memory has nothing to map.
  if (!memory) return kIOReturnNoMemory;
  mach_vm_size_t length = memory->getLength();
  void* mapped = nullptr;
  size_t mappedSize = 0;
  if (auto* buffer = OSDynamicCast(IOBufferMemoryDescriptor, memory);
      buffer && buffer->sharedMemoryFileDescriptor() >= 0) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with 4096-byte pages, 5000 bytes map 8192. A length of 0 still
    // maps one page, because mmap refuses an empty mapping. The caller is told the unrounded
    // length.
    mappedSize = std::max<size_t>(page, (length + page - 1) / page * page);
    int protection = (options & kIOMapReadOnly) ? PROT_READ : PROT_READ | PROT_WRITE;
    mapped =
        mmap(nullptr, mappedSize, protection, MAP_SHARED, buffer->sharedMemoryFileDescriptor(), 0);
    if (mapped == MAP_FAILED) mapped = nullptr;
  } else {
    mapped = memory->getBytesNoCopy();
  }
  memory->release();
  if (!mapped) return kIOReturnNoMemory;
  mach_vm_address_t at = reinterpret_cast<mach_vm_address_t>(mapped);
  {
    std::lock_guard lock(mutex_);
    mappings_[at] = {type, mappedSize};
  }
  *address = at;
  *size = length;
  return kIOReturnSuccess;
}

kern_return_t UserConnection::unmap(uint32_t type, mach_vm_address_t address) {
  Mapping mapping{};
  {
    std::lock_guard lock(mutex_);
    auto it = mappings_.find(address);
    if (it == mappings_.end() || it->second.type != type) return kIOReturnBadArgument;
    mapping = it->second;
    // Erased under the lock before unmapping, so of two calls for the same address only one
    // reaches munmap and the other gets kIOReturnBadArgument.
    mappings_.erase(it);
  }
  if (mapping.mappedSize) munmap(reinterpret_cast<void*>(address), mapping.mappedSize);
  return kIOReturnSuccess;
}

void UserConnection::free() {
  for (const auto& [address, mapping] : mappings_) {
    if (mapping.mappedSize) munmap(reinterpret_cast<void*>(address), mapping.mappedSize);
  }
  if (client_) client_->release();
  OSObject::free();
}

}  // namespace platform::iokit
