// The version texts of the QK10 updater: the built-in file's versions, and
// the device's versions with the ones an update will bring.
#include <QMutexLocker>
#include <tuple>

#include "CommandManager.h"
#include "UFAreaData.h"
#include "VXFirmwareUpdaterImpl_QK10.h"

namespace {

// By component: BOOT, MAIN, DICE.
const QLatin1String kVersionNames[] = {QLatin1String("BOOT"), QLatin1String("MAIN"),
                                       QLatin1String("DICE")};
// Keep this table, the other name and key tables and components_ in the same order: one index k
// picks a component's version name, build name and map keys.
const QLatin1String kBuildNames[] = {QLatin1String("BOOTBILD"), QLatin1String("MAINBILD"),
                                     QLatin1String("DICEBILD")};
const QLatin1String kDisplayKeys[] = {QLatin1String("bootVerStr"), QLatin1String("mainVerStr"),
                                      QLatin1String("diceVerStr")};
const QLatin1String kFileKeys[] = {QLatin1String("udfBootVerStr"), QLatin1String("udfMainVerStr"),
                                   QLatin1String("udfDiceVerStr")};

// Ignores case, so an area typed "Main" still matches MAIN.
bool sameName(const QString& text, QLatin1String name) {
  return text.compare(name, Qt::CaseInsensitive) == 0;
}

}  // namespace

// The version "1.20" with the build "7" gives "1.20      build 7"; with an empty build it stays
// "1.20".
QString VXFirmwareUpdaterImpl_QK10::getVersionString(const QString& version, const QString& build) {
  if (build.isEmpty()) return version;
  return version + QLatin1String("      build ") + build;
}

// A caller may pass null for a number it does not need. The parts start at 0, so a part the
// engine's parser leaves unset reads as 0.
void VXFirmwareUpdaterImpl_QK10::getVersionNumber(const QString& text, int* major, int* minor,
                                                  int* revision) {
  int parts[3] = {};
  CommandManager::getVersionNumber(text, parts[0], parts[1], parts[2]);
  if (major != nullptr) *major = parts[0];
  if (minor != nullptr) *minor = parts[1];
  if (revision != nullptr) *revision = parts[2];
}

// Versions compare as numbers from left to right, so file 1.10.0 is greater than device 1.9.5.
// Builds compare as plain text, and a difference in either direction counts: file 1.9.0 build 4
// against device 2.0.0 build 5 is changed.
bool VXFirmwareUpdaterImpl_QK10::isChanged(const Component& component) {
  int device[3];
  int file[3];
  getVersionNumber(component.deviceVersion, &device[0], &device[1], &device[2]);
  getVersionNumber(component.fileVersion, &file[0], &file[1], &file[2]);
  const bool fileIsGreater =
      std::tie(file[0], file[1], file[2]) > std::tie(device[0], device[1], device[2]);
  return fileIsGreater || component.deviceBuild != component.fileBuild;
}

// With plain set, the texts show the device's versions alone. A component missing from the
// device's list keeps the device version and build of an earlier call.
void VXFirmwareUpdaterImpl_QK10::updateDeviceInfo(bool plain) {
  if (engine_ == nullptr) return;
  for (Component& component : components_) component.flagged = false;
  {
    // The receive thread rewrites the device's list under this mutex.
    QMutexLocker locker(&engine_->deviceVersionMutex());
    const UpdateFile& file = engine_->updateFile();
    for (size_t k = 0; k < components_.size(); ++k) {
      Component& component = components_[k];
      QString version;
      QString build;
      for (int i = 0; const UFAreaData* area = file.area(i); ++i) {
        if (!sameName(area->type(), kVersionNames[k])) continue;
        component.flagged = area->updateFlag();
        // An unflagged area leaves both texts empty, so no new version is shown for it. The first
        // area of the type decides; later ones are not looked at.
        if (component.flagged) {
          version = area->version();
          build = area->build();
        }
        break;
      }
      component.fileVersion = version;
      component.fileBuild = build;
    }
    for (const DeviceVersionEntry* entry : engine_->deviceVersions()) {
      if (entry == nullptr) break;
      bool matched = false;
      for (size_t k = 0; k < components_.size() && !matched; ++k) {
        matched = sameName(entry->name, kVersionNames[k]);
        if (matched) components_[k].deviceVersion = entry->version;
      }
      // Runs only if no version name matched. For a build name the entry's version field holds the
      // build text.
      for (size_t k = 0; k < components_.size() && !matched; ++k) {
        matched = sameName(entry->name, kBuildNames[k]);
        if (matched) components_[k].deviceBuild = entry->version;
      }
    }
  }
  // Works on the copies in components_ after the mutex is released, so a slot of the signal below
  // may lock it again without a deadlock.
  for (size_t k = 0; k < components_.size(); ++k) {
    Component& component = components_[k];
    if (plain) component.flagged = false;
    QString text = getVersionString(component.deviceVersion, component.deviceBuild);
    if (component.flagged && isChanged(component) && !component.fileVersion.isEmpty()) {
      text +=
          QLatin1String("   =>   ") + getVersionString(component.fileVersion, component.fileBuild);
    }
    version_.insert(kDisplayKeys[k], text);
  }
  emit updateVersionChanged();
}

// Read on construction in read-only mode; the facade announces the map once
// it has connected.
void VXFirmwareUpdaterImpl_QK10::udfVersion() {
  UpdateFile file;
  if (!file.createData(updateFilePath(productId_), nullptr)) return;
  for (size_t k = 0; k < components_.size(); ++k) {
    // The loop goes on after a match, so of several areas of one type the last sets the text.
    for (int i = 0; const UFAreaData* area = file.area(i); ++i) {
      if (!sameName(area->type(), kVersionNames[k])) continue;
      version_.insert(kFileKeys[k], area->updateFlag() ? area->version() : QString());
    }
  }
  file.destroyData();
}
