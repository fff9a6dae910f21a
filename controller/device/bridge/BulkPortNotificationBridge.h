#pragma once
// Carries one port's received bytes from Core MIDI's receive thread to the
// main thread: the receive thread appends to one vector while idle hands the
// other, swapped out under the lock, to the target. Both keep their capacity.

#include <USBBulk/IUsbBulkPort.h>

#include <vector>

#include "IBulkPortNotification.h"
#include "MutexBulkLibProcess.h"

class BulkPortObserver;

class BulkPortNotificationBridge : public IBulkPortNotification, public MutexBulkLibProcess {
 public:
  // Takes over the caller's port reference and observes received data and
  // receive errors.
  BulkPortNotificationBridge(IBulkPortNotification* target, IUsbBulkPort* port);
  BulkPortNotificationBridge(const BulkPortNotificationBridge&) = delete;
  BulkPortNotificationBridge& operator=(const BulkPortNotificationBridge&) = delete;
  ~BulkPortNotificationBridge() override;

  // Receive thread.
  void notifyBulkPortEvent(const unsigned char* data, int length) override;
  // Main thread: everything received since the last idle, joined, in one call.
  void idle() override;

 protected:
  // As the device bridge's.
  void withdraw();

 private:
  std::vector<unsigned char> incoming_;
  std::vector<unsigned char> outgoing_;
  IUsbBulkPort* port_;
  BulkPortObserver* observer_;
  IBulkPortNotification* target_;
};
