/*
 * Drives the firmware updater facade through one run of the simulated main loop and records what
 * it announces. run creates the facade, sets its device id from the loop and copies its final
 * state before destroying it; runUpdate adds the request for the update once one is offered.
 */
#include "UpdaterRig.h"

#include <QCoreApplication>
#include <QTimer>

void UpdaterRig::run(const QString& deviceID,
                     const std::function<void(VXFirmwareUpdater&)>& started,
                     const std::function<bool()>& done, uint64_t limitMs) {
  const auto make = [&] {
    updater_ = std::make_unique<VXFirmwareUpdater>();
    VXFirmwareUpdater* updater = updater_.get();
    QObject::connect(updater, &VXFirmwareUpdater::updateStatusMessageChanged, [this, updater] {
      texts.append(updater->updateStatusMessage());
      progressAtText.append(updater->updateProgress());
    });
    finished_ = std::make_unique<QSignalSpy>(updater, &VXFirmwareUpdater::updateFinished);
    // With updater as the context, the timer is dropped if the facade is destroyed first.
    QTimer::singleShot(0, updater, [this, updater, deviceID, started] {
      updater->setDeviceID(deviceID);
      // The facade's announcements after the new implementation are no
      // status of its own.
      texts.clear();
      progressAtText.clear();
      if (started) started(*updater);
    });
  };
  // The state has to be copied before the reset. The spy in finished_ stays, so results can still
  // be read after the run.
  const auto unmake = [this] {
    versions = updater_->updateVersion();
    status = updater_->updateStatusMessage();
    updating = updater_->updating();
    updateAvailable = updater_->updateAvailable();
    updater_.reset();
    // Objects given to deleteLater during teardown are destroyed now, not left for a later event
    // loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  runLoop(make, done, limitMs, unmake);
}

void UpdaterRig::runUpdate(const std::function<bool()>& done, uint64_t limitMs,
                           const std::function<void(VXFirmwareUpdater&)>& started) {
  bool asked = false;
  run(
      QString::fromStdString(model),
      [&](VXFirmwareUpdater& updater) {
        QObject::connect(&updater, &VXFirmwareUpdater::updateAvailableChanged, &updater,
                         [&asked, &updater] {
                           // The signal also reports the offer going away, and a repeated offer
                           // must not start a second update.
                           if (asked || !updater.updateAvailable()) return;
                           asked = true;
                           // As the user's press does: from the main loop.
                           QTimer::singleShot(0, &updater, [&updater] { updater.update(); });
                         });
        if (started) started(updater);
      },
      done, limitMs);
}

QList<VXFirmwareUpdater::UpdateResult> UpdaterRig::results() const {
  QList<VXFirmwareUpdater::UpdateResult> found;
  if (finished_ == nullptr) return found;
  for (const QList<QVariant>& arguments : *finished_) {
    found.append(arguments.at(0).value<VXFirmwareUpdater::UpdateResult>());
  }
  return found;
}
