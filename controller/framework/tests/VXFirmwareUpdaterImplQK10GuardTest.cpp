// The mixer implementation in a process without the USB driver or a mixer.
#include <gtest/gtest.h>

#include <QMetaObject>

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

}  // namespace
