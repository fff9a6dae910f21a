#pragma once
// A bridge's main-thread side: idle passes on what a bulk library thread left.

class IBulkLibProcess {
 public:
  virtual void idle() = 0;
  virtual void lock() = 0;
  virtual void unlock() = 0;
  virtual ~IBulkLibProcess() = default;
};
