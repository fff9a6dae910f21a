#pragma once
// The device list bridge that posts a main-thread event for every change.

#include "BulkNotificationBridge.h"

class MyEventDriver;

class BulkNotificationBridgeForEditor final : public BulkNotificationBridge {
 public:
  BulkNotificationBridgeForEditor(InstanceManager* manager, MyEventDriver* driver);
  ~BulkNotificationBridgeForEditor() override;

  void notifyBulkDevConnectionChanged() override;

 private:
  MyEventDriver* driver_;
};
