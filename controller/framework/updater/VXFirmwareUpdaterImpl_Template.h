/*
 * Answers the state queries with constants, while the device id, options, status text and version
 * map live in members inherited from the base class.
 */
#pragma once

#include "VXFirmwareUpdaterAbstractImpl.h"

// The framework's placeholder updater: nothing to update, and an update
// that fails at once.
class VXFirmwareUpdaterImpl_Template : public VXFirmwareUpdaterAbstractImpl {
  Q_OBJECT

 public:
  explicit VXFirmwareUpdaterImpl_Template(const QString& deviceID, QObject* parent = nullptr);

  QString deviceID() const override { return deviceID_; }
  QVariantMap options() const override { return options_; }
  void setOptions(const QVariantMap& options) override;
  bool isUpdateAvailable() override { return false; }
  bool isUpdating() override { return false; }
  // Progress stays at 0 and isUpdating() stays false even during update(), so the outcome shows
  // only in its signals and status text.
  double updatingProgress() override { return 0.0; }
  int updateSize() override { return 0; }
  void update() override;
  void cancelUpdate() override {}
  QString updateStatusMessage() override { return statusMessage_; }
  QVariantMap updateVersion() override;
};
