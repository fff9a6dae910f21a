#pragma once
// The device bridge that posts a main-thread event for every change.

#include "BulkDevNotificationBridge.h"

class MyEventDriver;

class BulkDevNotificationBridgeForEditor final : public BulkDevNotificationBridge {
 public:
  BulkDevNotificationBridgeForEditor(IBulkDevNotification* target, IUsbBulkDev* device,
                                     MyEventDriver* driver);
};
