/*
 * Tests the parameter and meter accessors against placeholder implementations. An accessor is
 * addressed by a device id and a parameter or meter id; setting either key emits that key's signal
 * followed by those for the properties that depend on it. Parameter accessors with the same key
 * share one stored value, while channel and notification decide which of them announces a change.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "SignalLog.h"
#include "VXMeterDataAccessor.h"
#include "VXParameterAccessor.h"
#include "WithCoreApplication.h"

namespace {

using VXAccessorTest = WithCoreApplication;

TEST_F(VXAccessorTest, ParameterAccessorWithoutKeysAnswersItsDefaults) {
  VXParameterAccessor accessor;
  EXPECT_FALSE(accessor.available());
  EXPECT_EQ(accessor.paramID(), VXParamID::InvalidID);
  EXPECT_EQ(accessor.channel(), 0);
  EXPECT_TRUE(accessor.notification());
  EXPECT_EQ(accessor.channelMax(), 0);
  // Without keys a reading is an invalid QVariant, which a caller can tell apart from a real 0.
  EXPECT_FALSE(accessor.current().isValid());
  EXPECT_FALSE(accessor.maximum(VXParameterAccessor::Value).isValid());
}

TEST_F(VXAccessorTest, SettingAKeyEmitsItsSignalThenAvailableCurrentAndChannelMax) {
  VXParameterAccessor accessor;
  SignalLog log;
  log.watch(&accessor, &VXParameterAccessor::deviceIDChanged, "deviceID");
  log.watch(&accessor, &VXParameterAccessor::paramIDChanged, "paramID");
  log.watch(&accessor, &VXParameterAccessor::availableChanged, "available");
  log.watch(&accessor, &VXParameterAccessor::currentChanged, "current");
  log.watch(&accessor, &VXParameterAccessor::channelMaxChanged, "channelMax");
  accessor.setDeviceID("mixer");
  // The dependent signals follow even the first key, though the parameter id is still unset.
  // Setting an unchanged key emits nothing, as the repeated call below shows.
  EXPECT_EQ(log.take(), (QStringList{"deviceID", "available", "current", "channelMax"}));
  accessor.setParamID(VXParamID::Param2);
  EXPECT_EQ(log.take(), (QStringList{"paramID", "available", "current", "channelMax"}));
  accessor.setParamID(VXParamID::Param2);
  EXPECT_TRUE(log.take().isEmpty());
  EXPECT_TRUE(accessor.available());
}

TEST_F(VXAccessorTest, PlaceholderStoresIntsAndNotifiesOnlyItsOwnChannelWhileNotifying) {
  VXParameterAccessor onChannel0;
  VXParameterAccessor onChannel1;
  for (VXParameterAccessor* accessor : {&onChannel0, &onChannel1}) {
    accessor->setDeviceID("mixer");
    accessor->setParamID(VXParamID::Param1);
  }
  onChannel1.setChannel(1);
  // The spies start after the keys and channel are set, so the signals from that setup are not
  // counted.
  QSignalSpy changed0(&onChannel0, &VXParameterAccessor::currentChanged);
  QSignalSpy changed1(&onChannel1, &VXParameterAccessor::currentChanged);

  // The placeholder stores whole numbers, so 3.4 reads back as 3 even when asked for as Text.
  onChannel0.setCurrent(QVariant(3.4), VXParameterAccessor::Value);
  EXPECT_EQ(onChannel0.current(VXParameterAccessor::Text), QVariant(3));
  EXPECT_EQ(onChannel1.current(), QVariant(3)) << "one implementation per key";
  EXPECT_EQ(changed0.count(), 1);
  EXPECT_EQ(changed1.count(), 0);

  onChannel0.incDec(-5);
  // 3 - 5 = -2 is kept although minimum() answers 0: the placeholder does not clamp.
  EXPECT_EQ(onChannel0.current(), QVariant(-2));
  EXPECT_EQ(changed0.count(), 2);

  // Switching notification off silences currentChanged, so the count stays at 2.
  onChannel0.setNotification(false);
  onChannel0.incDec(1);
  EXPECT_EQ(changed0.count(), 2);
  EXPECT_EQ(onChannel0.initial(), QVariant(0));
  EXPECT_EQ(onChannel0.minimum(), QVariant(0));
}

TEST_F(VXAccessorTest, ChannelAndNotificationSignalOnlyOnChange) {
  VXParameterAccessor accessor;
  QSignalSpy channel(&accessor, &VXParameterAccessor::channelChanged);
  QSignalSpy notification(&accessor, &VXParameterAccessor::notificationChanged);
  // The first two calls repeat the defaults, channel 0 and notification on, and must stay silent.
  accessor.setChannel(0);
  accessor.setNotification(true);
  accessor.setChannel(2);
  accessor.setNotification(false);
  EXPECT_EQ(channel.count(), 1);
  EXPECT_EQ(notification.count(), 1);
}

TEST_F(VXAccessorTest, MeterAccessorPlaceholderReadsZeroWithoutPeakOrOver) {
  VXMeterDataAccessor meter;
  EXPECT_FALSE(meter.available());
  EXPECT_FALSE(meter.current().isValid());
  EXPECT_FALSE(meter.peak());
  SignalLog log;
  log.watch(&meter, &VXMeterDataAccessor::deviceIDChanged, "deviceID");
  log.watch(&meter, &VXMeterDataAccessor::meterIDChanged, "meterID");
  log.watch(&meter, &VXMeterDataAccessor::availableChanged, "available");
  meter.setMeterID(VXMeterID::Meter1);
  meter.setDeviceID("mixer");
  // Each key is followed by its own availableChanged, whichever is set first.
  EXPECT_EQ(log.take(), (QStringList{"meterID", "available", "deviceID", "available"}));
  EXPECT_TRUE(meter.available());
  EXPECT_EQ(meter.current(VXMeterDataAccessor::RawData), QVariant(0));
  EXPECT_FALSE(meter.peak());
  EXPECT_FALSE(meter.over());
}

}  // namespace
