/*
 * Checks the signals that a VXSystemEvent emits in answer to sendEvent, and that separate objects
 * share one source of events. The first test records the order of signals in a log and their
 * arguments in spies. The second sends through one object and listens on another. The spies are
 * read straight after the call, so the signals must arrive before sendEvent returns.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "SignalLog.h"
#include "VXSystemEvent.h"
#include "WithCoreApplication.h"

namespace {

using VXSystemEventTest = WithCoreApplication;

TEST_F(VXSystemEventTest, PlaceholderAnswersAnEventWithItsFixedSeriesOfSignals) {
  VXSystemEvent events;
  EXPECT_EQ(events.status(), VXApplicationMode::InvalidApplicationMode);
  SignalLog log;
  // One log for three signals shows how they interleave, which separate spies could not.
  log.watch(&events, &VXSystemEvent::databaseRefreshed, "databaseRefreshed");
  log.watch(&events, &VXSystemEvent::statusChanged, "statusChanged");
  log.watch(&events, &VXSystemEvent::eventReceived, "eventReceived");
  QSignalSpy refreshed(&events, &VXSystemEvent::databaseRefreshed);
  QSignalSpy received(&events, &VXSystemEvent::eventReceived);
  const QVariantMap options{{"reason", "test"}};

  EXPECT_TRUE(events.sendEvent(VXSystemEventID::InvalidID, options));

  EXPECT_EQ(log.take(), (QStringList{"databaseRefreshed", "databaseRefreshed", "statusChanged",
                                     "eventReceived", "eventReceived"}));
  ASSERT_EQ(refreshed.count(), 2);
  EXPECT_EQ(refreshed[0][0].toString(), "databaseRefreshedTestDeviceID1");
  // The options sent travel only with the first signal of a pair; the second carries an empty map.
  EXPECT_EQ(refreshed[0][1].toMap(), options);
  EXPECT_EQ(refreshed[1][0].toString(), "databaseRefreshedTestDeviceID2");
  EXPECT_TRUE(refreshed[1][1].toMap().isEmpty());
  ASSERT_EQ(received.count(), 2);
  EXPECT_EQ(received[0][0].value<VXSystemEventID::ID>(), VXSystemEventID::InvalidID);
  EXPECT_EQ(received[0][1].toMap(), options);
  EXPECT_TRUE(received[1][1].toMap().isEmpty());
}

TEST_F(VXSystemEventTest, AllSystemEventObjectsHearTheOneImplementation) {
  VXSystemEvent sender;
  VXSystemEvent listener;
  QSignalSpy heard(&listener, &VXSystemEvent::statusChanged);
  // Only the sender is called, so the one signal heard on the listener must come through what the
  // two objects share.
  sender.sendEvent(VXSystemEventID::InvalidID);
  EXPECT_EQ(heard.count(), 1);
}

}  // namespace
