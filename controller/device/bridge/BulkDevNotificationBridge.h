#pragma once
// Carries one bulk device's parameter changes from Core Audio's notification
// thread to the main thread: the library thread sets a flag, idle passes it on.

#include <USBBulk/IUsbBulkDev.h>

#include "IBulkDevNotification.h"
#include "MutexBulkLibProcess.h"

class BulkDevObserver;

class BulkDevNotificationBridge : public IBulkDevNotification, public MutexBulkLibProcess {
 public:
  // Takes over the caller's device reference and observes the device.
  BulkDevNotificationBridge(IBulkDevNotification* target, IUsbBulkDev* device);
  BulkDevNotificationBridge(const BulkDevNotificationBridge&) = delete;
  BulkDevNotificationBridge& operator=(const BulkDevNotificationBridge&) = delete;
  ~BulkDevNotificationBridge() override;

  // Library thread.
  void notifyBulkDevParameterChanged() override;
  // Main thread: the target hears of a change once, however many came.
  void idle() override;

 protected:
  // Removes the observer, waits for a call under way and releases the device;
  // a derived bridge withdraws first in its own destructor.
  void withdraw();

 private:
  IUsbBulkDev* device_;
  BulkDevObserver* observer_;
  IBulkDevNotification* target_;
  bool changed_ = false;
};
