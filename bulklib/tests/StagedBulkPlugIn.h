#pragma once
// The stage tree's USB family and bulk plug-in, copied into a test's simulated
// computer where the applications look for them. The including target defines
// VELMOR_STAGE_DIR and USBBULK_BUNDLE_DIR.

#include <string>

#include "TemporaryRoot.h"

inline void stageBulkPlugIn(TemporaryRoot& root) {
  const char* const usbFamily = "/System/Library/Extensions/IOUSBFamily.kext";
  root.copyIn(std::string(VELMOR_STAGE_DIR) + usbFamily, usbFamily);
  root.copyIn(USBBULK_BUNDLE_DIR,
              "/Library/Extensions/VelmorQuenhardtUSBAudio.kext/Contents/PlugIns/"
              "VelmorQuenhardtUSBBulk.bundle");
}
