/*
 * Checks how the device and device list facades share and release the implementations behind them.
 * The tests build facades under WithCoreApplication, drive them through ids, events and status
 * calls, and reach through the service singletons to the implementation underneath. They watch it
 * through non-owning pointers, so a test can see the moment the last facade lets go. The services
 * outlive a single facade, so a test that uses an id again relies on the earlier facades being
 * destroyed first.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <memory>

#include "SignalLog.h"
#include "VXDevice.h"
#include "VXDeviceAbstractImpl.h"
#include "VXDeviceList.h"
#include "VXDeviceListAbstractImpl.h"
#include "VXDeviceListService.h"
#include "VXDeviceService.h"
#include "WithCoreApplication.h"

namespace {

using VXDeviceTest = WithCoreApplication;

// The returned QPointer owns nothing and turns null when the object is destroyed, so looking an
// implementation up here does not lengthen its life.
QPointer<VXDeviceAbstractImpl> implementationOf(const QString& deviceID) {
  return VXDeviceService::instance().implementation(deviceID).get();
}

TEST_F(VXDeviceTest, FacadesOfOneIdShareAnImplementationThatLivesAsLongAsTheyDo) {
  auto first = std::make_unique<VXDevice>();
  auto second = std::make_unique<VXDevice>();
  first->setDeviceID("mixer-1");
  second->setDeviceID("mixer-1");
  const QPointer<VXDeviceAbstractImpl> shared = implementationOf("mixer-1");
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(implementationOf("mixer-1"), shared);

  first.reset();
  EXPECT_NE(shared, nullptr) << "the second facade still holds it";
  second.reset();
  EXPECT_EQ(shared, nullptr) << "deleted with its last facade";

  VXDevice third;
  third.setDeviceID("mixer-1");
  const QPointer<VXDeviceAbstractImpl> fresh = implementationOf("mixer-1");
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(third.available());
}

TEST_F(VXDeviceTest, ChangingTheIdMovesToTheOtherImplementationAndDropsTheOld) {
  VXDevice device;
  device.setDeviceID("a");
  // Taken before the id changes, while the device is still the only facade that holds this
  // implementation.
  const QPointer<VXDeviceAbstractImpl> old = implementationOf("a");
  device.setDeviceID("b");
  EXPECT_EQ(old, nullptr);
  EXPECT_NE(implementationOf("b"), nullptr);
}

TEST_F(VXDeviceTest, WithoutIdTheFacadeAnswersItsDefaults) {
  VXDevice device;
  EXPECT_FALSE(device.available());
  EXPECT_EQ(device.status(), VXDevice::InvalidDeviceStatus);
  EXPECT_TRUE(device.metaData().isEmpty());
  EXPECT_TRUE(device.deviceName().isEmpty());
  EXPECT_FALSE(device.requestConnect());
  EXPECT_FALSE(device.disconnect());
  QSignalSpy events(&device, &VXDevice::eventReceived);
  EXPECT_FALSE(device.sendEvent(VXDeviceEventID::InvalidID, {{"k", 1}}));
  EXPECT_EQ(events.count(), 0);
}

TEST_F(VXDeviceTest, PlaceholderIsAvailableNeverConnectsAndEchoesEventsWithTwoArguments) {
  VXDevice device;
  device.setDeviceID("mixer-2");
  EXPECT_TRUE(device.available());
  EXPECT_EQ(device.status(), -1);
  EXPECT_FALSE(device.requestConnect({{"how", "usb"}}));
  EXPECT_FALSE(device.disconnect());
  device.setMetaData({{"ignored", true}});
  EXPECT_TRUE(device.metaData().isEmpty());

  QSignalSpy events(&device, &VXDevice::eventReceived);
  // The call returns false although the event is echoed below, so the result must not be read as a
  // sign that no signal was emitted.
  EXPECT_FALSE(device.sendEvent(VXDeviceEventID::InvalidID, {{"mine", 7}}));
  ASSERT_EQ(events.count(), 1);
  EXPECT_EQ(events[0][0].value<VXDeviceEventID::ID>(), VXDeviceEventID::InvalidID);
  const QVariantMap expected{{"mine", 7}, {"arg1", "value1"}, {"arg2", "value2"}};
  EXPECT_EQ(events[0][1].toMap(), expected);
}

TEST_F(VXDeviceTest, SettingTheIdEmitsTheChangeSignalsInOrderAndTheSameIdNothing) {
  VXDevice device;
  SignalLog log;
  log.watch(&device, &VXDevice::deviceIDChanged, "deviceID");
  log.watch(&device, &VXDevice::availableChanged, "available");
  log.watch(&device, &VXDevice::deviceNameChanged, "deviceName");
  log.watch(&device, &VXDevice::modelIDChanged, "modelID");
  log.watch(&device, &VXDevice::versionChanged, "version");
  log.watch(&device, &VXDevice::metaDataChanged, "metaData");
  log.watch(&device, &VXDevice::statusChanged, "status");
  device.setDeviceID("mixer-3");
  EXPECT_EQ(log.take(), (QStringList{"deviceID", "available", "deviceName", "modelID", "version",
                                     "metaData", "status"}));
  // The first take emptied the log, so an empty list here means that this second call emitted
  // nothing.
  device.setDeviceID("mixer-3");
  EXPECT_TRUE(log.take().isEmpty());
}

// A QML handler of eventReceived may re-key the facade that sent the event,
// dropping the last reference to the implementation that is emitting.
TEST_F(VXDeviceTest, AHandlerThatChangesTheIdDuringSendEventIsSafe) {
  VXDevice device;
  device.setDeviceID("mixer-4");
  const QPointer<VXDeviceAbstractImpl> emitting = implementationOf("mixer-4");
  // Runs directly within sendEvent, so the id has already changed when that call returns and the
  // checks below need no event loop.
  QObject::connect(&device, &VXDevice::eventReceived, [&] { device.setDeviceID("mixer-5"); });
  EXPECT_FALSE(device.sendEvent(VXDeviceEventID::InvalidID));
  EXPECT_EQ(emitting, nullptr);
  EXPECT_EQ(device.deviceID(), "mixer-5");
}

TEST_F(VXDeviceTest, DeviceListsShareOneImplementationThatFindsNothing) {
  auto first = std::make_unique<VXDeviceList>();
  auto second = std::make_unique<VXDeviceList>();
  // A shared pointer kept here would add to the count and keep the implementation alive. With a
  // weak one the count is that of the two lists alone, and it can expire once both are reset.
  std::weak_ptr<VXDeviceListAbstractImpl> shared = VXDeviceListService::instance().implementation();
  EXPECT_EQ(shared.use_count(), 2);
  EXPECT_TRUE(first->deviceIDs().isEmpty());
  EXPECT_FALSE(first->searchingDevice());
  EXPECT_FALSE(second->requestSearchDevice());
  first.reset();
  second.reset();
  EXPECT_TRUE(shared.expired());
}

}  // namespace
