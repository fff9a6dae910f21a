// The mixer implementation in a process without the USB driver or a mixer.
#include <gtest/gtest.h>

#include <QMetaObject>

#include "VXFirmwareUpdater.h"
#include "VXFirmwareUpdaterImpl_QK10.h"
#include "WithCoreApplication.h"

namespace {

using VXFirmwareUpdaterImplQK10 = WithCoreApplication;

// Without update data the engine counts no packets: a progress report then
// leaves the progress at 0 instead of dividing by nothing.
TEST_F(VXFirmwareUpdaterImplQK10, ProgressWithoutPacketsStaysZero) {
  VXFirmwareUpdaterImpl_QK10 impl("mixer");
  ASSERT_TRUE(QMetaObject::invokeMethod(&impl, "slotProgressChanged", Q_ARG(int, 5)));
  EXPECT_EQ(impl.updatingProgress(), 0.0);
}

// Without the driver no mixer is found, so there is no update data and the
// check never asks for the port: the engine cannot report the failed port
// search that gives the driver message. Told so, the check ends with it.
TEST_F(VXFirmwareUpdaterImplQK10, AFailedPortSearchWithoutTheDriverAsksForIt) {
  VXFirmwareUpdaterImpl_QK10 impl("mixer");
  ASSERT_EQ(impl.updateStatusMessage(), "Update data is corrupted.");
  QStringList events;
  QObject::connect(&impl, &VXFirmwareUpdaterAbstractImpl::updateStatusMessageChanged,
                   [&] { events.append(impl.updateStatusMessage()); });
  QObject::connect(&impl, &VXFirmwareUpdaterAbstractImpl::updatingChanged,
                   [&] { events.append(impl.isUpdating() ? "updating" : "not updating"); });
  QObject::connect(&impl, &VXFirmwareUpdaterAbstractImpl::updateFinished,
                   [&](VXFirmwareUpdater::UpdateResult result) {
                     events.append(result == VXFirmwareUpdater::UpdateFail ? "failed" : "other");
                   });
  int restart = 0;
  ASSERT_TRUE(QMetaObject::invokeMethod(&impl, "slotCommandDone", Q_ARG(bool, true), Q_ARG(int, 3),
                                        Q_ARG(int*, &restart)));
  EXPECT_EQ(events, (QStringList{"Please install Velmor USB Driver.", "not updating", "failed"}));
  EXPECT_EQ(restart, 0);
}

}  // namespace
