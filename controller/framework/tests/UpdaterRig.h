#pragma once
// The firmware updater facade with the mixer implementation behind it, end
// to end over the update engine, the bulk plug-in and a simulated mixer, on
// the mixer loop rig's virtual time.

#include <QSignalSpy>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>

#include "MixerLoopRig.h"
#include "VXFirmwareUpdater.h"

// Texts in a failure message as text.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

class UpdaterRig : public updatertest::MixerLoopRig {
 protected:
  // Sets the device id on the main loop, then calls started with the
  // facade; runs until done() holds or limitMs of virtual time passed.
  void run(const QString& deviceID, const std::function<void(VXFirmwareUpdater&)>& started,
           const std::function<bool()>& done, uint64_t limitMs = 60'000);
  // As run, and asks for the update once the check has offered it.
  void runUpdate(const std::function<bool()>& done, uint64_t limitMs = 1'200'000,
                 const std::function<void(VXFirmwareUpdater&)>& started = {});

  VXFirmwareUpdater& updater() { return *updater_; }
  QString version(const char* key) const { return versions.value(key).toString(); }

  // The status text at every updateStatusMessageChanged, in order.
  QStringList texts;
  // Every updateFinished's result, in order.
  QList<VXFirmwareUpdater::UpdateResult> results() const;
  // updateProgress as read at each status text.
  QList<double> progressAtText;
  // The facade's state when the run ended.
  QVariantMap versions;
  QString status;
  bool updating = false;
  bool updateAvailable = false;

 private:
  std::unique_ptr<VXFirmwareUpdater> updater_;
  std::unique_ptr<QSignalSpy> finished_;
};
