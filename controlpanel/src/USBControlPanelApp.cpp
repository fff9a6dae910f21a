/*
 * Passes application-defined events to the delegate by their data1 and data2 values and leaves all
 * others to NSApplication.
 */
#include "USBControlPanelApp.h"

#include "ApplicationEvents.h"
#include "USBControlPanelAppDelegate.h"

void USBControlPanelApp::sendEvent(NSEvent* event) {
  if (event->type() != NSEventTypeApplicationDefined) {
    NSApplication::sendEvent(event);
    return;
  }
  auto* delegate = dynamic_cast<USBControlPanelAppDelegate*>(this->delegate());
  // The cast gives null for a missing delegate or one of another class; the event is then dropped.
  if (delegate == nullptr) return;
  if (event->data1() == kEventVusb && event->data2() == kVusbDeviceListChanged) {
    delegate->deviceChange();
  } else if (event->data1() == kEventVusb && event->data2() == kVusbParametersChanged) {
    delegate->parameterChange();
  } else if (event->data1() == kEventBulk && event->data2() == kBulkDataReceived) {
    delegate->bulkEvent();
  }
}
