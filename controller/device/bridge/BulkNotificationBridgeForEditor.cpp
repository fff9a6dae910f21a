/*
 * Adds an event post to the list bridge's change notice, so that the main thread need not wait for
 * its next regular idle to learn of it.
 */
#include "BulkNotificationBridgeForEditor.h"

#include "MyEventDriver.h"

BulkNotificationBridgeForEditor::BulkNotificationBridgeForEditor(InstanceManager* manager,
                                                                 MyEventDriver* driver)
    : BulkNotificationBridge(manager), driver_(driver) {}

BulkNotificationBridgeForEditor::~BulkNotificationBridgeForEditor() {
  // No library call may still be inside this object's override.
  withdraw();
}

void BulkNotificationBridgeForEditor::notifyBulkDevConnectionChanged() {
  // The flag has to be set before the event is posted; otherwise an idle run by that event could
  // find nothing to do.
  BulkNotificationBridge::notifyBulkDevConnectionChanged();
  if (driver_ != nullptr) driver_->postEvent();
}
