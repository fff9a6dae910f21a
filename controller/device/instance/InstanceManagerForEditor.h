#pragma once
// The instance manager whose device list bridge posts to its own event
// driver; the driver's events run the manager's idle on the main thread.

#include <MyEventDriver.h>
#include <MyEventHandler.h>

#include "InstanceManager.h"

class InstanceManagerForEditor final : public InstanceManager, public MyEventHandler {
 public:
  explicit InstanceManagerForEditor(const char* bundleIdentifier);
  // The bridge goes before the driver it posts to.
  ~InstanceManagerForEditor() override;

  // On success one event, so the first idle lists the devices already there.
  bool initialize() override;
  IBulkLibProcess* createBulkNotificationBridge() override;
  void handleEvent(QEvent* event) override;

 private:
  MyEventDriver driver_;
};
