/*
 * Supplies the base bridge with a callback that posts to the driver, if there is one, after each
 * delivery that holds bytes.
 */
#include "BulkPortNotificationBridgeForEditor.h"

#include "MyEventDriver.h"

BulkPortNotificationBridgeForEditor::BulkPortNotificationBridgeForEditor(
    IBulkPortNotification* target, IUsbBulkPort* port, MyEventDriver* driver)
    : BulkPortNotificationBridge(target, port, [driver] {
        if (driver != nullptr) driver->postEvent();
      }) {}
