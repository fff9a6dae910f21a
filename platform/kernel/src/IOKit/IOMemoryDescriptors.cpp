/*
 * Memory descriptors whose buffers are shared mappings. The base class copies bytes in and out
 * through getLength and getBytesNoCopy, and the buffer class supplies the memory from an anonymous
 * file. The other buffer factories lead to inTaskWithOptions, where the object is made and a
 * failure can be injected. free unmaps and closes what initWithOptions obtained.
 */
#include <IOKit/IOBufferMemoryDescriptor.h>
#include <PlatformKernel/FaultInjection.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

OSDefineMetaClassAndAbstractStructors(IOMemoryDescriptor, OSObject)
OSDefineMetaClassAndStructors(IOBufferMemoryDescriptor, IOMemoryDescriptor)

IOByteCount IOMemoryDescriptor::readBytes(IOByteCount offset, void* bytes, IOByteCount length) {
  if (!bytes || offset >= getLength()) return 0;
  // The offset is below the length here, so the unsigned subtraction cannot wrap. With length 100
  // and offset 90, a request for 20 copies 10.
  IOByteCount count = std::min(length, getLength() - offset);
  std::memcpy(bytes, static_cast<const UInt8*>(getBytesNoCopy()) + offset, count);
  return count;
}

IOByteCount IOMemoryDescriptor::writeBytes(IOByteCount offset, const void* bytes,
                                           IOByteCount length) {
  if (!bytes || offset >= getLength()) return 0;
  IOByteCount count = std::min(length, getLength() - offset);
  std::memcpy(static_cast<UInt8*>(getBytesNoCopy()) + offset, bytes, count);
  return count;
}

IOReturn IOMemoryDescriptor::prepare(IODirection) {
  return kIOReturnSuccess;
}

IOReturn IOMemoryDescriptor::complete(IODirection) {
  return kIOReturnSuccess;
}

bool IOBufferMemoryDescriptor::initWithOptions(IOOptionBits options, vm_size_t capacity) {
  if (!OSObject::init()) return false;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Rounded up to whole pages, and at least one because mmap refuses a length of 0. With 4096-byte
  // pages, 5000 becomes 8192 and 0 becomes 4096, while capacity_ keeps the size asked for.
  mappedSize_ = std::max<size_t>(page, (capacity + page - 1) / page * page);
  fd_ = memfd_create("IOBufferMemoryDescriptor", MFD_CLOEXEC);
  // A new memfd is empty, and touching mapped pages beyond the end of a file raises SIGBUS, so it
  // is grown first.
  if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(mappedSize_)) != 0) return false;
  void* address = mmap(nullptr, mappedSize_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (address == MAP_FAILED) return false;
  // Set only after the check, so that free does not try to unmap MAP_FAILED.
  address_ = address;
  capacity_ = capacity;
  length_ = capacity;
  options_ = options;
  // The direction is read from the option bits, which is why withCapacity can pass its direction
  // as the options.
  direction_ = options & kIODirectionInOut;
  return true;
}

IOBufferMemoryDescriptor* IOBufferMemoryDescriptor::inTaskWithOptions(task_t, IOOptionBits options,
                                                                      vm_size_t capacity,
                                                                      vm_offset_t) {
  if (platform::kernel::faults::shouldFail(platform::kernel::faults::Kind::Buffer)) return nullptr;
  IOBufferMemoryDescriptor* buffer = new IOBufferMemoryDescriptor;
  if (!buffer->initWithOptions(options, capacity)) {
    buffer->release();
    return nullptr;
  }
  return buffer;
}

IOBufferMemoryDescriptor* IOBufferMemoryDescriptor::withOptions(IOOptionBits options,
                                                                vm_size_t capacity,
                                                                vm_offset_t alignment) {
  return inTaskWithOptions(kernel_task, options, capacity, alignment);
}

IOBufferMemoryDescriptor* IOBufferMemoryDescriptor::withCapacity(vm_size_t capacity,
                                                                 IODirection direction, bool) {
  return withOptions(direction, capacity);
}

IOBufferMemoryDescriptor* IOBufferMemoryDescriptor::withBytes(const void* bytes, vm_size_t length,
                                                              IODirection direction) {
  IOBufferMemoryDescriptor* buffer = withCapacity(length, direction);
  // With null bytes the buffer stays zero-filled, as the new file left it.
  if (buffer && bytes) std::memcpy(buffer->address_, bytes, length);
  return buffer;
}

void* IOBufferMemoryDescriptor::getBytesNoCopy(vm_size_t start, vm_size_t length) {
  // Comparing with the remainder avoids a sum that could wrap. With capacity 100 and start 60, a
  // length of 50 fails because only 40 remain. The bound is the capacity, not the current length.
  if (start > capacity_ || length > capacity_ - start) return nullptr;
  return static_cast<UInt8*>(address_) + start;
}

void IOBufferMemoryDescriptor::setLength(vm_size_t length) {
  // A longer request is cut to the capacity without an error; the mapping keeps its size.
  length_ = std::min(length, capacity_);
}

void IOBufferMemoryDescriptor::free() {
  if (address_) munmap(address_, mappedSize_);
  if (fd_ >= 0) ::close(fd_);
  IOMemoryDescriptor::free();
}
