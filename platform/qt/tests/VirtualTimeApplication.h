#pragma once
// For the tests: a QCoreApplication on the clock event dispatcher and a new
// virtual timeline, whose driver is the thread that makes it; the real clock
// again once it is gone.

#include <PlatformClock/PlatformClock.h>
#include <PlatformQt/ClockEventDispatcher.h>

#include <QCoreApplication>
#include <memory>

class VirtualTimeApplication {
 public:
  VirtualTimeApplication() {
    platform::clock::useVirtualClock();
    QCoreApplication::setEventDispatcher(new platform::qt::ClockEventDispatcher);
    app_ = std::make_unique<QCoreApplication>(argc_, argv_);
  }
  ~VirtualTimeApplication() {
    app_.reset();
    platform::clock::useRealClock();
  }
  VirtualTimeApplication(const VirtualTimeApplication&) = delete;
  VirtualTimeApplication& operator=(const VirtualTimeApplication&) = delete;

 private:
  int argc_ = 1;
  char name_[24] = "platform_qt_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};
