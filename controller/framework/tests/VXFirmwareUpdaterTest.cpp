/*
 * Checks what a firmware updater facade answers before and after it is given a device id. Without
 * an id there is no implementation behind it, so its getters return fixed defaults and written
 * options are dropped. Setting an id puts an implementation behind it, and the same getters then
 * answer from that one. A change of id is also announced by a fixed run of signals, whose order is
 * compared as a whole.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "SignalLog.h"
#include "VXFirmwareUpdater.h"
#include "WithCoreApplication.h"

namespace {

using VXFirmwareUpdaterTest = WithCoreApplication;

// Update progress and size default to -1.0, while the download pair defaults to 0.0. The
// difference matters, because the -1.0 turns into 0.0 once an implementation is present.
void expectDefaultsWithoutImplementation(const VXFirmwareUpdater& updater) {
  EXPECT_FALSE(updater.available());
  EXPECT_FALSE(updater.updating());
  EXPECT_FALSE(updater.updateAvailable());
  EXPECT_EQ(updater.updateProgress(), -1.0);
  EXPECT_EQ(updater.updateSize(), -1.0);
  EXPECT_TRUE(updater.updateStatusMessage().isEmpty());
  EXPECT_TRUE(updater.updateVersion().isEmpty());
  EXPECT_TRUE(updater.options().isEmpty());
  // The fetch/download placeholder exists and offers nothing.
  EXPECT_FALSE(updater.fetchAvailable());
  EXPECT_FALSE(updater.downloadAvailable());
  EXPECT_FALSE(updater.fetching());
  EXPECT_FALSE(updater.downloading());
  EXPECT_EQ(updater.downloadProgress(), 0.0);
  EXPECT_EQ(updater.downloadSize(), 0.0);
}

TEST_F(VXFirmwareUpdaterTest, ANewFacadeAnswersTheDefaults) {
  VXFirmwareUpdater updater;
  expectDefaultsWithoutImplementation(updater);
}

// This process has neither the USB driver nor a mixer: any id gives the
// mixer implementation, which finds no product and so no update data, and
// in read-only mode no built-in versions.
TEST_F(VXFirmwareUpdaterTest, WithoutDriverAnIdGivesTheMixerImplementationWithoutUpdateData) {
  const struct {
    const char* id;
    const char* status;
  } cases[] = {{"mixer", "Update data is corrupted."}, {"QK Temp", ""}};
  // A new facade for each id keeps the status text of one case from carrying over into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    VXFirmwareUpdater updater;
    updater.setDeviceID(c.id);
    EXPECT_TRUE(updater.available());
    EXPECT_FALSE(updater.updating());
    EXPECT_FALSE(updater.updateAvailable());
    EXPECT_EQ(updater.updateProgress(), 0.0);
    EXPECT_EQ(updater.updateSize(), 0.0);
    EXPECT_EQ(updater.updateStatusMessage(), c.status);
    EXPECT_TRUE(updater.updateVersion().isEmpty());
    EXPECT_FALSE(updater.fetchAvailable());
    EXPECT_FALSE(updater.downloadAvailable());
  }
}

TEST_F(VXFirmwareUpdaterTest, SettingTheIdEmitsTheChangeSignalsInOrderAlsoWithoutImplementation) {
  VXFirmwareUpdater updater;
  SignalLog log;
  log.watch(&updater, &VXFirmwareUpdater::deviceIDChanged, "deviceID");
  log.watch(&updater, &VXFirmwareUpdater::optionsChanged, "options");
  log.watch(&updater, &VXFirmwareUpdater::updateStatusMessageChanged, "updateStatusMessage");
  log.watch(&updater, &VXFirmwareUpdater::updateVersionChanged, "updateVersion");
  log.watch(&updater, &VXFirmwareUpdater::updateAvailableChanged, "updateAvailable");
  log.watch(&updater, &VXFirmwareUpdater::updatingChanged, "updating");
  log.watch(&updater, &VXFirmwareUpdater::availableChanged, "available");
  updater.setDeviceID("mixer");
  // The comparison covers order and count: a signal that is missing, repeated or moved makes the
  // lists differ.
  const QStringList sequence{"deviceID",      "options",         "updateStatusMessage",
                             "updateVersion", "updateAvailable", "updating",
                             "available"};
  EXPECT_EQ(log.take(), sequence);
  updater.setDeviceID("mixer");
  EXPECT_TRUE(log.take().isEmpty());
  // Going back to the empty id is a change like any other, so the whole sequence is expected
  // again.
  updater.setDeviceID("");
  EXPECT_EQ(log.take(), sequence);
}

TEST_F(VXFirmwareUpdaterTest, OptionsWrittenWithoutImplementationAreDropped) {
  VXFirmwareUpdater updater;
  QSignalSpy options(&updater, &VXFirmwareUpdater::optionsChanged);
  updater.setOptions({{"force", true}});
  EXPECT_TRUE(updater.options().isEmpty());
  // A dropped write must stay silent too, or listeners would read options again that never
  // changed.
  EXPECT_EQ(options.count(), 0);
}

}  // namespace
