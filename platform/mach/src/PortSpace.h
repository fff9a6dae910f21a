#pragma once
// The task's one name space: every port name and thread name of the
// process, the rights each holds and the queues of the live ports. One lock
// guards it all; arrival handlers run under it.

#include <mach/mach_port.h>
#include <mach/message.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "MessageQueue.h"

namespace platform::mach {

class PortSpace {
 public:
  static constexpr mach_port_t kTaskName = 0x103;

  // Lives as long as the process: threads may still send while it exits.
  static PortSpace& instance();

  kern_return_t allocateReceive(mach_port_name_t* name);
  kern_return_t insertRight(mach_port_name_t name, mach_port_t poly,
                            mach_msg_type_name_t disposition);
  kern_return_t deallocate(mach_port_name_t name);
  kern_return_t destroy(mach_port_name_t name);
  kern_return_t modRefs(mach_port_name_t name, mach_port_right_t right, mach_port_delta_t delta);

  // The message is checked, copied and queued; its header as the receiver sees it.
  mach_msg_return_t send(const mach_msg_header_t* message, mach_msg_size_t size);
  mach_msg_return_t receive(mach_port_name_t name, std::vector<std::uint8_t>& message,
                            size_t& remaining);
  kern_return_t setArrivalHandler(mach_port_name_t name, ArrivalHandler handler, void* info);

  // A fresh name for a thread; KERN_NO_SPACE when names have run out.
  kern_return_t addThreadName(mach_port_name_t* name);
  void removeThreadName(mach_port_name_t name);

 private:
  struct Entry {
    std::unique_ptr<MessageQueue> queue;  // the receive right; null for none
    uint32_t sendRefs = 0;                // dead-name references once the port is gone
    bool thread = false;
  };
  using Names = std::map<mach_port_name_t, Entry>;

  PortSpace() = default;
  kern_return_t newName(mach_port_name_t* name);
  // Under the lock: the port dies, its send references become dead-name ones.
  void dropReceive(Names::iterator entry);
  void eraseIfEmpty(Names::iterator entry);

  std::mutex mutex_;
  Names names_;
  mach_port_name_t next_ = kTaskName + 1;
};

}  // namespace platform::mach
