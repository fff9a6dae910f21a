#pragma once
// A bridge's main-thread side: idle passes on what a bulk library thread left.
// lock and unlock guard what the library thread fills; both answer true.

class IBulkLibProcess {
 public:
  virtual ~IBulkLibProcess() = default;
  virtual void idle() = 0;
  virtual bool lock() = 0;
  virtual bool unlock() = 0;
};
