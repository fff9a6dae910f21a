/*
 * Runs the manager from events: initialize posts the first one, and handleEvent answers each with
 * idle.
 */
#include "InstanceManagerForEditor.h"

#include <BulkNotificationBridgeForEditor.h>

InstanceManagerForEditor::InstanceManagerForEditor(const char* bundleIdentifier)
    : InstanceManager(bundleIdentifier), driver_(this) {}

InstanceManagerForEditor::~InstanceManagerForEditor() {
  // The base destructor releases too, but driver_ no longer exists by then.
  release();
}

bool InstanceManagerForEditor::initialize() {
  if (!InstanceManager::initialize()) return false;
  driver_.postEvent();
  return true;
}

IBulkLibProcess* InstanceManagerForEditor::createBulkNotificationBridge() {
  return new BulkNotificationBridgeForEditor(this, &driver_);
}

void InstanceManagerForEditor::handleEvent(QEvent*) {
  idle();
}
