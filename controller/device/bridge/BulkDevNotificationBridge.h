#pragma once
// Carries one bulk device's parameter changes from Core Audio's notification
// thread to the main thread: the library thread sets a flag, idle passes it on.

#include <USBBulk/IUsbBulkDev.h>

#include <functional>

#include "IBulkDevNotification.h"
#include "MutexBulkLibProcess.h"

class BulkDevObserver;

class BulkDevNotificationBridge : public IBulkDevNotification, public MutexBulkLibProcess {
 public:
  // Takes over the caller's device reference and observes the device;
  // onChanged, when given, is called after each change.
  BulkDevNotificationBridge(IBulkDevNotification* target, IUsbBulkDev* device,
                            std::function<void()> onChanged = {});
  BulkDevNotificationBridge(const BulkDevNotificationBridge&) = delete;
  BulkDevNotificationBridge& operator=(const BulkDevNotificationBridge&) = delete;
  ~BulkDevNotificationBridge() override;

  // Library thread.
  void notifyBulkDevParameterChanged() override;
  // Library thread: what the observer delivers. The device may report a
  // change as soon as the observer is registered, while a derived bridge is
  // still being made, so nothing on this road is dispatched through the
  // object's virtual table.
  void changed();
  // Main thread: the target hears of a change once, however many came.
  void idle() override;

 private:
  // Removes the observer, waiting for a call under way, and releases the
  // device.
  void withdraw();

  const std::function<void()> onChanged_;
  IUsbBulkDev* device_;
  BulkDevObserver* observer_;
  IBulkDevNotification* target_;
  bool changed_ = false;
};
