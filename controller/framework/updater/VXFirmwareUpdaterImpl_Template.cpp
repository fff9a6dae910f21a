/*
 * Stands in for a real updater: options are stored and announced on change, while an update passes
 * through two status texts straight to a failed finish.
 */
#include "VXFirmwareUpdaterImpl_Template.h"

VXFirmwareUpdaterImpl_Template::VXFirmwareUpdaterImpl_Template(const QString& deviceID,
                                                               QObject* parent)
    : VXFirmwareUpdaterAbstractImpl(deviceID, parent) {}

void VXFirmwareUpdaterImpl_Template::setOptions(const QVariantMap& options) {
  if (options == options_) return;
  options_ = options;
  emit optionsChanged();
}

// The failure text is set before updateFinished goes out, so a directly connected slot that reads
// the status already finds it.
void VXFirmwareUpdaterImpl_Template::update() {
  statusMessage_ = QStringLiteral("VXFirmwareUpdaterImpl_Template startUpdating");
  emit updateStatusMessageChanged();
  statusMessage_ = QStringLiteral("VXFirmwareUpdaterImpl_Template updateFailded");
  emit updateStatusMessageChanged();
  emit updateFinished(VXFirmwareUpdater::UpdateFail);
}

// Inserting under fixed keys keeps repeated calls at the same three entries.
QVariantMap VXFirmwareUpdaterImpl_Template::updateVersion() {
  version_.insert(QStringLiteral("Main"), QStringLiteral("TestVer1.2.x"));
  version_.insert(QStringLiteral("Sub"), QStringLiteral("TestVer3.4.y"));
  version_.insert(QStringLiteral("Boot"), QStringLiteral("TestVer5.6.z"));
  return version_;
}
