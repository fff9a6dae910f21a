#pragma once
// Permission checks as an unprivileged user sees them, on the calling thread
// only: root (as the tests may run) passes them all otherwise.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace apptest {

class WithoutFileRights {
 public:
  WithoutFileRights() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    syscall(SYS_capget, &header_, saved_);
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &=
        ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    syscall(SYS_capset, &header_, reduced);
  }
  ~WithoutFileRights() { syscall(SYS_capset, &header_, saved_); }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
};

}  // namespace apptest
