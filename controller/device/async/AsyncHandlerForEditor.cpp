/*
 * Overrides the base handler's two factory methods so that each bridge they create also gets the
 * event driver. The driver is a borrowed pointer copied into the bridges, so it has to outlive
 * both them and the handler.
 */
#include "AsyncHandlerForEditor.h"

#include <BulkDevNotificationBridgeForEditor.h>
#include <BulkPortNotificationBridgeForEditor.h>

AsyncHandlerForEditor::AsyncHandlerForEditor(IMemAPI* memApi, MyEventDriver* driver)
    : AsyncHandler(memApi), driver_(driver) {}

IBulkLibProcess* AsyncHandlerForEditor::createBulkDevProcess(IUsbBulkDev* device,
                                                             IBulkDevNotification* target) {
  return new BulkDevNotificationBridgeForEditor(target, device, driver_);
}

IBulkLibProcess* AsyncHandlerForEditor::createBulkPortProcess(IUsbBulkPort* port,
                                                              IBulkPortNotification* target) {
  return new BulkPortNotificationBridgeForEditor(target, port, driver_);
}
