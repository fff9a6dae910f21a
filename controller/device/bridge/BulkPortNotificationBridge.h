#pragma once
// Carries one port's received bytes from Core MIDI's receive thread to the
// main thread: the receive thread appends to one vector while idle hands the
// other, swapped out under the lock, to the target. Both keep their capacity.

#include <USBBulk/IUsbBulkPort.h>

#include <functional>
#include <vector>

#include "IBulkPortNotification.h"
#include "MutexBulkLibProcess.h"

class BulkPortObserver;

class BulkPortNotificationBridge : public IBulkPortNotification, public MutexBulkLibProcess {
 public:
  // Takes over the caller's port reference and observes received data and
  // receive errors; onReceived, when given, is called after each delivery.
  BulkPortNotificationBridge(IBulkPortNotification* target, IUsbBulkPort* port,
                             std::function<void()> onReceived = {});
  BulkPortNotificationBridge(const BulkPortNotificationBridge&) = delete;
  BulkPortNotificationBridge& operator=(const BulkPortNotificationBridge&) = delete;
  ~BulkPortNotificationBridge() override;

  // Receive thread.
  void notifyBulkPortEvent(const unsigned char* data, int length) override;
  // Receive thread: what the observer delivers. The port may deliver as soon
  // as the observer is registered, while a derived bridge is still being
  // made, so nothing on this road is dispatched through the object's
  // virtual table.
  void received(const unsigned char* data, int length);
  // Main thread: everything received since the last idle, joined, in one call.
  void idle() override;

 private:
  // Removes the observer, waiting for a delivery under way, and lets go of
  // the port.
  void withdraw();

  std::vector<unsigned char> incoming_;
  std::vector<unsigned char> outgoing_;
  const std::function<void()> onReceived_;
  IUsbBulkPort* port_;
  BulkPortObserver* observer_;
  IBulkPortNotification* target_;
};
