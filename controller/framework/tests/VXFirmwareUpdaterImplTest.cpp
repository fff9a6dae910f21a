/*
 * Checks the firmware updater facade over a placeholder implementation: what it reports with and
 * without one, how options and signals pass between the two, and when an old implementation is
 * deleted. Setting a device id gives the facade an implementation, and changing or clearing the id
 * replaces or removes it. The old one is cut off at once but destroyed only when deferred
 * deletions are processed, which the tests trigger by hand. The shared lastCreatedUpdater lets
 * them watch the implementation behind a facade.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>

#include "SignalLog.h"
#include "TemplateUpdaterFactory.h"
#include "VXFirmwareUpdater.h"
#include "VXFirmwareUpdaterAbstractImpl.h"
#include "VXFirmwareUpdaterImpl_Template.h"
#include "WithCoreApplication.h"

namespace {

using VXFirmwareUpdaterImplTest = WithCoreApplication;

// No event loop runs in these tests, so objects given to deleteLater would stay alive. The null
// receiver delivers the pending deletions of all objects in this thread.
void processDeferredDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(VXFirmwareUpdaterImplTest, WithAnImplementationTheFacadeIsAvailableButOffersNoFetch) {
  VXFirmwareUpdater updater;
  updater.setDeviceID("mixer");
  EXPECT_TRUE(updater.available());
  EXPECT_FALSE(updater.fetchAvailable());
  EXPECT_FALSE(updater.downloadAvailable());
  EXPECT_FALSE(updater.updating());
  EXPECT_EQ(updater.updateProgress(), 0.0);
  EXPECT_EQ(updater.updateSize(), 0.0);
  const QVariantMap versions{
      {"Main", "TestVer1.2.x"}, {"Sub", "TestVer3.4.y"}, {"Boot", "TestVer5.6.z"}};
  EXPECT_EQ(updater.updateVersion(), versions);
}

TEST_F(VXFirmwareUpdaterImplTest, PlaceholderUpdateReportsTwoStatusTextsThenFailure) {
  VXFirmwareUpdater updater;
  updater.setDeviceID("mixer");
  QStringList texts;
  QObject::connect(&updater, &VXFirmwareUpdater::updateStatusMessageChanged,
                   [&] { texts.append(updater.updateStatusMessage()); });
  QSignalSpy finished(&updater, &VXFirmwareUpdater::updateFinished);
  updater.update();
  // The placeholder emits both texts before update returns, so they can be compared without
  // waiting.
  EXPECT_EQ(texts, (QStringList{"VXFirmwareUpdaterImpl_Template startUpdating",
                                "VXFirmwareUpdaterImpl_Template updateFailded"}));
  ASSERT_EQ(finished.count(), 1);
  EXPECT_EQ(finished[0][0].value<VXFirmwareUpdater::UpdateResult>(), VXFirmwareUpdater::UpdateFail);
}

TEST_F(VXFirmwareUpdaterImplTest, OptionsGoToTheImplementationAndAreForgottenWithIt) {
  VXFirmwareUpdater updater;
  updater.setDeviceID("mixer");
  QSignalSpy options(&updater, &VXFirmwareUpdater::optionsChanged);
  updater.setOptions({{"force", true}});
  EXPECT_EQ(updater.options(), (QVariantMap{{"force", true}}));
  EXPECT_EQ(options.count(), 1);
  updater.setOptions({{"force", true}});
  EXPECT_EQ(options.count(), 1) << "the same map again is no change";
  // Options belong to the implementation, so the one for the new id starts with an empty map.
  updater.setDeviceID("other");
  EXPECT_TRUE(updater.options().isEmpty());
}

TEST_F(VXFirmwareUpdaterImplTest, TheSameIdKeepsTheImplementationAndAnEmptyIdRemovesIt) {
  VXFirmwareUpdater updater;
  updater.setDeviceID("mixer");
  updater.setOptions({{"kept", 1}});
  updater.setDeviceID("mixer");
  EXPECT_EQ(updater.options(), (QVariantMap{{"kept", 1}}));
  updater.setDeviceID("");
  EXPECT_FALSE(updater.available());
  // -1 stands for having no implementation; with one that is idle the progress is 0.
  EXPECT_EQ(updater.updateProgress(), -1.0);
  QSignalSpy finished(&updater, &VXFirmwareUpdater::updateFinished);
  updater.update();
  EXPECT_EQ(finished.count(), 0) << "nothing to update without an id";
  // Without an implementation there is nothing to hold the options, so they must not turn up in
  // the next one.
  updater.setOptions({{"dropped", 1}});
  updater.setDeviceID("mixer");
  EXPECT_TRUE(updater.options().isEmpty()) << "a fresh implementation";
}

// The update view may clear or change the id from its updateFinished
// handler, which runs inside the implementation's own emission.
TEST_F(VXFirmwareUpdaterImplTest, ChangingTheIdFromTheImplementationsOwnSignalIsSafe) {
  for (const QString& next : {QString(), QString("another mixer")}) {
    SCOPED_TRACE(next.toStdString());
    VXFirmwareUpdater updater;
    updater.setDeviceID("mixer");
    // Read before update runs, because the handler may create another implementation.
    const QPointer<VXFirmwareUpdaterAbstractImpl> emitting = lastCreatedUpdater;
    QObject::connect(&updater, &VXFirmwareUpdater::updateFinished, &updater,
                     [&] { updater.setDeviceID(next); });
    // Connected after the handler, and Qt calls slots in the order of connection. A count of 1
    // therefore also shows that the emission carries on to later receivers after the id has
    // changed.
    QSignalSpy finished(&updater, &VXFirmwareUpdater::updateFinished);
    updater.update();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(updater.deviceID(), next);
    EXPECT_EQ(updater.available(), !next.isEmpty());
    // The old implementation is still on the call stack while the handler runs, so its deletion
    // has to wait until update has returned.
    processDeferredDeletes();
    EXPECT_EQ(emitting, nullptr);
  }
}

TEST_F(VXFirmwareUpdaterImplTest, AReplacedImplementationIsDeletedOnceTheEventLoopRuns) {
  VXFirmwareUpdater updater;
  updater.setDeviceID("mixer");
  const QPointer<VXFirmwareUpdaterAbstractImpl> replaced = lastCreatedUpdater;
  ASSERT_NE(replaced, nullptr);
  updater.setDeviceID("other");
  EXPECT_NE(replaced, nullptr) << "cut off, not yet deleted";
  processDeferredDeletes();
  EXPECT_EQ(replaced, nullptr);
}

}  // namespace
