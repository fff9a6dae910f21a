#include "BulkPortNotificationBridgeForEditor.h"

#include "MyEventDriver.h"

BulkPortNotificationBridgeForEditor::BulkPortNotificationBridgeForEditor(
    IBulkPortNotification* target, IUsbBulkPort* port, MyEventDriver* driver)
    : BulkPortNotificationBridge(target, port), driver_(driver) {}

BulkPortNotificationBridgeForEditor::~BulkPortNotificationBridgeForEditor() {
  // No library call may still be inside this object's override.
  withdraw();
}

void BulkPortNotificationBridgeForEditor::notifyBulkPortEvent(const unsigned char* data,
                                                              int length) {
  BulkPortNotificationBridge::notifyBulkPortEvent(data, length);
  if (driver_ != nullptr) driver_->postEvent();
}
