#pragma once
// The main-thread side of a bridge whose lock and unlock hold one mutex over
// what the library thread fills.

#include <QMutex>

#include "IBulkLibProcess.h"

class MutexBulkLibProcess : public IBulkLibProcess {
 public:
  bool lock() override {
    mutex_.lock();
    return true;
  }
  bool unlock() override {
    mutex_.unlock();
    return true;
  }

 private:
  QMutex mutex_;
};
