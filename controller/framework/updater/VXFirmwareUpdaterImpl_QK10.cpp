/*
 * Runs a mixer's firmware check and update as a series of engine tasks and turns the engine's
 * command reports into status text, progress and result signals. Construction starts task 0, the
 * check; update() starts task 1; a successful command 10 starts task 2, which confirms the new
 * versions. Command reports arrive in slotCommandDone, which leads to versionStep, driverStep or
 * errorTask. The flags updating_, updateAvailable_ and completed_ carry the state between those
 * steps.
 */
#include "VXFirmwareUpdaterImpl_QK10.h"

#include <VelmorDeviceIds.h>

#include <algorithm>
#include <new>

#include "CommandManager.h"

namespace {

// With this id the constructor calls udfVersion() and stops, so no task is started.
constexpr QLatin1String kReadOnlyDeviceID("QK Temp");

}  // namespace

VXFirmwareUpdaterImpl_QK10::VXFirmwareUpdaterImpl_QK10(const QString& deviceID, QObject* parent)
    : VXFirmwareUpdaterAbstractImpl(deviceID, parent),
      engine_(new (std::nothrow) CommandManager()) {
  // The slots are connected before the engine is first used, so that nothing it emits from then on
  // is missed. The product id must be read before startTask1, which picks the update file by it.
  prepareCommandManager();
  if (engine_ != nullptr) {
    engine_->connectedDevice();
    productId_ = engine_->productId();
  }
  if (deviceID == kReadOnlyDeviceID) {
    udfVersion();
    return;
  }
  startTask1();
}

// The engine is created without a parent, so it is deleted here.
VXFirmwareUpdaterImpl_QK10::~VXFirmwareUpdaterImpl_QK10() {
  delete engine_;
}

// The files are Qt resources built into the program. An unknown product gives an empty path.
QString VXFirmwareUpdaterImpl_QK10::updateFilePath(uint16_t productId) {
  if (productId == velmor_ids::kQK10ProductId) {
    return QStringLiteral(":/UpdateData/qk10_v1507_build00363_main_sub.udf");
  }
  if (productId == velmor_ids::kQK20ProductId) {
    return QStringLiteral(":/UpdateData/qk20_v1507_build00364_main_sub.udf");
  }
  return QString();
}

uint32_t VXFirmwareUpdaterImpl_QK10::prepareCommandManager() {
  if (engine_ == nullptr) return kFailed;
  // Direct connections: the engine reads commandDone's answer right after
  // its emission returns.
  connect(engine_, &CommandManager::commandDone, this,
          &VXFirmwareUpdaterImpl_QK10::slotCommandDone);
  connect(engine_, &CommandManager::progressValueChanged, this,
          &VXFirmwareUpdaterImpl_QK10::slotProgressChanged);
  connect(engine_, &CommandManager::commandRequest, this,
          &VXFirmwareUpdaterImpl_QK10::slotCommandRequest);
  return 0;
}

// Task 0 starts only when the engine could build its update data from the file. Otherwise the
// status text tells of the failure and no task runs.
uint32_t VXFirmwareUpdaterImpl_QK10::startTask1() {
  if (engine_ != nullptr && engine_->createUpdateData(updateFilePath(productId_))) {
    engine_->startTask(0);
    return 0;
  }
  setStatus(QStringLiteral("Update data is corrupted."));
  return kFailed;
}

// Returns before the outcome is known. The updating flag falls again in versionStep when task 2
// gets its first answer, or in one of the failure steps.
void VXFirmwareUpdaterImpl_QK10::update() {
  if (engine_ != nullptr) engine_->startTask(1);
  setUpdating(true);
}

void VXFirmwareUpdaterImpl_QK10::setOptions(const QVariantMap& options) {
  if (options == options_) return;
  options_ = options;
  // The engine hears of the modifier only when the map holds a real value for it. A map without
  // the key leaves the engine's earlier setting in place, while the new map is still stored and
  // announced.
  const QVariant forced = options.value(QStringLiteral("modifierPressed"));
  if (engine_ != nullptr && forced.isValid() && !forced.isNull()) {
    engine_->setModifierPressed(forced.toBool());
  }
  emit optionsChanged();
}

void VXFirmwareUpdaterImpl_QK10::slotCommandRequest(int cmdId) {
  switch (cmdId) {
    case 2:
      setStatus(QStringLiteral("Starting..."));
      // Commands 2 and 11 each begin a new stage, so progress left by the previous one is cleared.
      progress_ = 0.0;
      break;
    case 5:
      setStatus(QStringLiteral("Executing..."));
      break;
    case 11:
      setStatus(QStringLiteral("Rebooting..."));
      progress_ = 0.0;
      break;
    default:
      break;
  }
}

void VXFirmwareUpdaterImpl_QK10::slotProgressChanged(int progressCount) {
  const int total = engine_ != nullptr ? engine_->totalBlockCount() : 0;
  // With 50 of 200 blocks done the progress is 0.25. A total of 0 gives 0.0 and avoids the
  // division.
  progress_ = total > 0 ? double(progressCount) / double(total) : 0.0;
}

void VXFirmwareUpdaterImpl_QK10::slotCommandDone(bool error, int cmdId, int* result) {
  // Ids outside 1 to 14 are ignored, and the steps below may use the engine without checking it
  // again.
  if (cmdId < 1 || cmdId > 14 || engine_ == nullptr) return;
  switch (cmdId) {
    case 1:
      if (!error) {
        versionStep();
      } else {
        updateDeviceInfo(false);
        errorTask(0, result);
      }
      break;
    case 2:
    case 11:
      // The port search and the version request that follow report the
      // outcome.
      break;
    case 3:
      if (!error) break;
      // During the check this error is taken as a missing device or driver and gets advice of its
      // own; in the other tasks it is an ordinary failure.
      if (engine_->currentTask() == 0) {
        driverStep();
      } else {
        errorTask(0, result);
      }
      break;
    case 10:
      if (error) {
        errorTask(0, result);
        break;
      }
      setStatus(QStringLiteral("Update is completed"));
      // Cleared before task 2 starts, since versionStep takes the first version answer with this
      // flag unset as the end of the update.
      completed_ = false;
      engine_->startTask(2);
      break;
    default:
      if (error) errorTask(0, result);
      break;
  }
}

void VXFirmwareUpdaterImpl_QK10::versionStep() {
  // Read once, so the test for task 0 further down judges the same task as these branches,
  // whatever handlers of the signals in between have done.
  const int task = engine_->currentTask();
  if (task == 2 && !completed_) {
    completed_ = true;
    for (Component& component : components_) component.deviceBuild.clear();
    engine_->calc_update_area_and_update_mode();
    updateDeviceInfo(false);
    // The flags and the text are settled before updateFinished goes out, so its handlers read a
    // finished update.
    setUpdating(false);
    setStatus(QStringLiteral("Completed."));
    updateAvailable_ = false;
    emit updateAvailableChanged();
    emit updateFinished(VXFirmwareUpdater::UpdateSuccess);
    updateDeviceInfo(engine_->modifierPressed());
  } else if (task == 2) {
    // The port opening asks for the versions more than once; the update
    // finished with the first answer.
    updateDeviceInfo(engine_->modifierPressed());
  } else {
    updateDeviceInfo(false);
  }
  if (task != 0) return;
  // A reply that names none of the components tells nothing about them:
  // the check failed, it did not find the mixer up to date.
  const bool told = std::any_of(components_.begin(), components_.end(),
                                [](const Component& c) { return !c.deviceVersion.isEmpty(); });
  if (!told) {
    engine_->startTask(-1);
    errorTask(0, nullptr);
    // The view leaves its waiting state and offers OK.
    emit updateAvailableChanged();
    return;
  }
  engine_->calc_update_area_and_update_mode();
  updateDeviceInfo(false);
  // Assumed first and withdrawn below when the engine finds nothing to update.
  updateAvailable_ = true;
  if (!engine_->isUpdateProg()) {
    setStatus(QStringLiteral("Already updated."));
    // Set directly and not through setUpdating, which would emit before updateAvailable_ is
    // cleared; this way handlers of updatingChanged see both flags in their final state.
    updating_ = false;
    updateAvailable_ = false;
    emit updatingChanged();
  }
  emit updateAvailableChanged();
}

// Ends the check with advice that depends on whether the USB driver is installed: look at the
// cable, or install the driver first.
void VXFirmwareUpdaterImpl_QK10::driverStep() {
  setStatus(engine_->isDriverInstalled()
                ? QStringLiteral("Device is not detected. Please check the connection.")
                : QStringLiteral("Please install Velmor USB Driver."));
  setUpdating(false);
  emit updateFinished(VXFirmwareUpdater::UpdateFail);
}

int VXFirmwareUpdaterImpl_QK10::errorTask(int, int* result) {
  // Here updateFinished comes first, so its handlers still read the old status text and updating
  // flag, unlike on success.
  emit updateFinished(VXFirmwareUpdater::UpdateFail);
  setUpdating(false);
  setStatus(QStringLiteral("Update failed. Please check the connection."));
  // Never a restart: the failure ends the task.
  if (result != nullptr) *result = 0;
  return 0;
}

void VXFirmwareUpdaterImpl_QK10::setStatus(const QString& text) {
  statusMessage_ = text;
  emit updateStatusMessageChanged();
}

// Emits even when the value stays the same; the facade relays it to the user interface.
void VXFirmwareUpdaterImpl_QK10::setUpdating(bool updating) {
  updating_ = updating;
  emit updatingChanged();
}
