#pragma once
// One connection opened by IOServiceOpen: the kernel's user client, the
// task it was opened for and the memory mapped through it, which is
// unmapped when the connection ends.

#include <IOKit/IOKitLib.h>
#include <IOKit/IOUserClient.h>

#include <map>
#include <mutex>

namespace platform::iokit {

class UserConnection : public OSObject {
  OSDeclareDefaultStructors(UserConnection)

 public:
  // Takes over the caller's reference of client.
  static UserConnection* withClient(IOUserClient* client, task_t task);

  IOUserClient* client() const { return client_; }
  // clientClose unless the task died or it was closed before.
  void close();
  kern_return_t map(uint32_t type, IOOptionBits options, mach_vm_address_t* address,
                    mach_vm_size_t* size);
  kern_return_t unmap(uint32_t type, mach_vm_address_t address);

 protected:
  void free() override;

 private:
  struct Mapping {
    uint32_t type;
    size_t mappedSize;  // 0: the kernel's own address, nothing to unmap
  };

  IOUserClient* client_ = nullptr;
  task_t task_ = nullptr;
  std::mutex mutex_;
  std::map<mach_vm_address_t, Mapping> mappings_;
};

}  // namespace platform::iokit
