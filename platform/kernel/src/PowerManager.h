#pragma once
// The simulated power manager: one entry per service that registered a
// power driver; setPowerState calls run in order on the power thread.

#include <IOKit/IOService.h>

#include <map>
#include <mutex>

#include "KernelThread.h"

namespace platform::kernel {

class PowerManager {
 public:
  static PowerManager& instance();

  void add(IOService* service, IOService* driver, unsigned long numberOfStates);
  IOReturn request(IOService* service, unsigned long ordinal);
  // Takes the service out of the tree; returns once no call to it runs.
  void remove(IOService* service);
  void systemSleep();
  void systemWake();
  void settle();

 private:
  struct Entry : KernelThread::Item {
    PowerManager* manager = nullptr;
    IOService* service = nullptr;  // retained while in the tree
    IOService* driver = nullptr;
    unsigned long numberOfStates = 0;
    unsigned long desired = 0;  // what the driver asked for
    unsigned long current = static_cast<unsigned long>(-1);
    void run() override;
  };
  unsigned long targetOf(const Entry& entry) const;

  std::mutex mutex_;
  std::map<IOService*, Entry*> entries_;
  bool asleep_ = false;
  KernelThread thread_;
};

}  // namespace platform::kernel
