#pragma once
// The port bridge that posts a main-thread event for every delivery.

#include "BulkPortNotificationBridge.h"

class MyEventDriver;

class BulkPortNotificationBridgeForEditor final : public BulkPortNotificationBridge {
 public:
  BulkPortNotificationBridgeForEditor(IBulkPortNotification* target, IUsbBulkPort* port,
                                      MyEventDriver* driver);
};
