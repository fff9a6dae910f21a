#pragma once
// The control panel's application class: routes the events the bulk client
// posts to the delegate, one call each on the main thread.

#include <AppKit/NSApplication.h>

class USBControlPanelApp : public NSApplication {
 public:
  // 'Vusb' 1 and 2 and 'Bulk' 1 reach the delegate; any other
  // application-defined event is dropped.
  void sendEvent(NSEvent* event) override;
};
