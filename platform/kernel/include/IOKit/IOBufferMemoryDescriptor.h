#pragma once
// Kernel buffers. The memory is shared memory (a memfd), so the same pages
// can later be mapped into a user task.

#include <IOKit/IOMemoryDescriptor.h>

constexpr IOOptionBits kIOMemoryDirectionMask = 0x7;
constexpr IOOptionBits kIOMemoryPhysicallyContiguous = 0x10;
constexpr IOOptionBits kIOMemoryKernelUserShared = 0x200;
constexpr IOOptionBits kIOMemoryPageable = 0x400;

class IOBufferMemoryDescriptor : public IOMemoryDescriptor {
  OSDeclareDefaultStructors(IOBufferMemoryDescriptor)

 public:
  // The direction comes from the low bits of options; the memory is zeroed.
  static IOBufferMemoryDescriptor* inTaskWithOptions(task_t task, IOOptionBits options,
                                                     vm_size_t capacity, vm_offset_t alignment = 1);
  static IOBufferMemoryDescriptor* withOptions(IOOptionBits options, vm_size_t capacity,
                                               vm_offset_t alignment = 1);
  static IOBufferMemoryDescriptor* withCapacity(vm_size_t capacity, IODirection direction,
                                                bool contiguous = false);
  static IOBufferMemoryDescriptor* withBytes(const void* bytes, vm_size_t length,
                                             IODirection direction);

  void* getBytesNoCopy() override { return address_; }
  void* getBytesNoCopy(vm_size_t start, vm_size_t length);
  vm_size_t getCapacity() const { return capacity_; }
  void setLength(vm_size_t length);
  IOOptionBits getOptions() const { return options_; }
  // The stand-in's handle on the shared memory, for mapping it elsewhere.
  int sharedMemoryFileDescriptor() const { return fd_; }

 protected:
  void free() override;

 private:
  bool initWithOptions(IOOptionBits options, vm_size_t capacity);

  void* address_ = nullptr;
  vm_size_t capacity_ = 0;
  size_t mappedSize_ = 0;
  IOOptionBits options_ = 0;
  int fd_ = -1;
};
