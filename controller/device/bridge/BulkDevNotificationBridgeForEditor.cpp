/*
 * Supplies the base bridge with a callback that posts to the driver; it captures the driver
 * pointer, not this, so it also works while this object is still being constructed.
 */
#include "BulkDevNotificationBridgeForEditor.h"

#include "MyEventDriver.h"

BulkDevNotificationBridgeForEditor::BulkDevNotificationBridgeForEditor(IBulkDevNotification* target,
                                                                       IUsbBulkDev* device,
                                                                       MyEventDriver* driver)
    : BulkDevNotificationBridge(target, device, [driver] {
        if (driver != nullptr) driver->postEvent();
      }) {}
