#include "BulkDevNotificationBridgeForEditor.h"

#include "MyEventDriver.h"

BulkDevNotificationBridgeForEditor::BulkDevNotificationBridgeForEditor(IBulkDevNotification* target,
                                                                       IUsbBulkDev* device,
                                                                       MyEventDriver* driver)
    : BulkDevNotificationBridge(target, device), driver_(driver) {}

BulkDevNotificationBridgeForEditor::~BulkDevNotificationBridgeForEditor() {
  // No library call may still be inside this object's override.
  withdraw();
}

void BulkDevNotificationBridgeForEditor::notifyBulkDevParameterChanged() {
  BulkDevNotificationBridge::notifyBulkDevParameterChanged();
  if (driver_ != nullptr) driver_->postEvent();
}
