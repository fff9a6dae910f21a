// A device instance around a QK20 model plug-in, without a device: its
// status cache, its notifications and its data access.

#include <ClassFactory.h>
#include <Instance.h>
#include <MemAPIFactory.h>
#include <ModelInterfaces.h>
#include <MyEventDriver.h>
#include <MyEventHandler.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <functional>
#include <memory>

#include "RecordingInstanceObserver.h"

namespace devicetest {
namespace {

// The instance is created with a null last argument, so it has no async handler. The tests call
// its notify methods directly, in place of a device, and read the effect from the lines the
// observer recorded.
class InstanceFixture : public testing::Test {
 protected:
  void SetUp() override {
    int index = -1;
    IMemAPI* mem = factory.create(DEVICE_TEST_VENDOR_ID, DEVICE_TEST_QK20_PRODUCT_ID, index);
    ASSERT_NE(mem, nullptr);
    Instance* made = nullptr;
    ASSERT_TRUE(ClassFactory::create(made, mem, nullptr));
    instance.reset(made);
    ASSERT_TRUE(instance->registerNotification(&observer));
  }

  // Members are destroyed in reverse order, so the instance goes while the factory still exists.
  // The observer goes before both, so the instance must not notify from its destructor.
  MemAPIFactory factory{""};
  std::unique_ptr<Instance> instance;
  RecordingInstanceObserver observer;
};

using Lines = std::vector<std::string>;

// The first version makes the instance available, but not before the
// device's all-data dump is in: one that comes first is held until then.
TEST_F(InstanceFixture,
       AnUnchangedStatusIsNotAnnouncedAndTheFirstVersionAfterTheDumpMakesItAvailable) {
  // The repeated 48000 adds no line, and neither does an input channel count of 0, which equals
  // the initial value. Both versions reported before the dump leave the instance unavailable with
  // an empty version.
  instance->notifyStatusAsioSampleRate(48000);
  instance->notifyStatusAsioSampleRate(48000);
  instance->notifyStatusAsioInputChannels(0);
  instance->notifyStatusAsioAudioActive(true);
  instance->notifyStatusFirmwareVersion("1.01");
  instance->notifyStatusFirmwareVersion("1.02");
  EXPECT_FALSE(instance->isAvailable());
  EXPECT_EQ(instance->getFirmwareVersion(), "");
  instance->notifyStatusAllData();
  instance->notifyStatusFirmwareVersion("1.02");
  instance->notifyStatusFirmwareVersion("1.03");
  // 1.01 is never announced, and 1.02 appears once although it was reported on both sides of the
  // dump. Availability follows the first firmware line and is not repeated for 1.03.
  EXPECT_EQ(observer.lines, (Lines{"rate 48000", "active 1", "all data", "firmware 1.02",
                                   "available 1", "firmware 1.03"}));
  EXPECT_TRUE(instance->isAvailable());
  EXPECT_EQ(instance->getFirmwareVersion(), "1.03");
}

TEST_F(InstanceFixture, APortReportAnnouncesEveryPortFirstAndThenOnlyWhatChanged) {
  // Entry i of each array belongs to port i of group 2. The first report announces even the enable
  // value 0 of port 1, so a port not yet reported is distinct from a disabled one.
  unsigned short enables[] = {1, 0, 1};
  unsigned short types[] = {4, 5, 6};
  instance->notifyStatusPortStatusChanged(2, 3, enables, types);
  EXPECT_EQ(observer.lines, (Lines{"enable 2/0 1", "type 2/0 4", "enable 2/1 0", "type 2/1 5",
                                   "enable 2/2 1", "type 2/2 6"}));
  observer.lines.clear();
  // Only the type of port 1 differs from the cached report, so one line is expected instead of
  // six.
  types[1] = 7;
  instance->notifyStatusPortStatusChanged(2, 3, enables, types);
  EXPECT_EQ(observer.lines, Lines{"type 2/1 7"});
  observer.lines.clear();

  // Only the first of these four calls is announced. The second changes nothing, port 3 lies
  // beyond the reported ports 0 to 2, and group 0 was never reported.
  instance->setPortEnable(2, 1, 1);
  instance->setPortEnable(2, 1, 1);
  instance->setPortEnable(2, 3, 1);
  instance->setPortEnable(0, 0, 1);
  EXPECT_EQ(observer.lines, Lines{"enable 2/1 1"});
  // A report of zero ports adds no line, even though the arrays still hold the older enable value
  // for port 1.
  instance->notifyStatusPortStatusChanged(2, 0, enables, types);
  EXPECT_EQ(observer.lines, Lines{"enable 2/1 1"});
}

TEST_F(InstanceFixture, AnObserverIsRegisteredOnceAndCalledOnce) {
  // SetUp has already registered this observer, so a second registration is refused and the reset
  // below is recorded once.
  EXPECT_FALSE(instance->registerNotification(&observer));
  EXPECT_FALSE(instance->registerNotification(nullptr));
  instance->notifyFunctionFactoryReset();
  EXPECT_EQ(observer.lines, Lines{"factory reset"});
  EXPECT_TRUE(instance->unregisterNotification(&observer));
  EXPECT_FALSE(instance->unregisterNotification(&observer));
}

// Unregisters itself, or another observer, from inside a notification.
class RemovingObserver : public RecordingInstanceObserver {
 public:
  // Runs after the line is recorded, so an observer that removes itself still shows the
  // notification that triggered it. When empty it is skipped.
  std::function<void()> onReset;
  void notifyFunctionFactoryReset() override {
    RecordingInstanceObserver::notifyFunctionFactoryReset();
    if (onReset) onReset();
  }
};

TEST_F(InstanceFixture, ObserversMayRemoveThemselvesAndOthersDuringANotification) {
  RemovingObserver first;
  RecordingInstanceObserver third;
  // The fixture's observer is taken out and registered again so that it sits between first and
  // third.
  ASSERT_TRUE(instance->unregisterNotification(&observer));
  ASSERT_TRUE(instance->registerNotification(&first));
  ASSERT_TRUE(instance->registerNotification(&observer));
  ASSERT_TRUE(instance->registerNotification(&third));
  first.onReset = [&] {
    instance->unregisterNotification(&first);
    instance->unregisterNotification(&observer);
  };
  // While first is being called, it removes itself and the observer next in turn. That observer
  // must not be called any more, which a plain walk over a copied list would do, and third must
  // not be skipped, which an index into the shrinking list could cause.
  instance->notifyFunctionFactoryReset();
  EXPECT_EQ(first.lines, Lines{"factory reset"});
  EXPECT_TRUE(observer.lines.empty());
  EXPECT_EQ(third.lines, Lines{"factory reset"});
  instance->notifyFunctionFactoryReset();
  EXPECT_EQ(first.lines.size(), 1u);
  EXPECT_EQ(third.lines.size(), 2u);
}

TEST_F(InstanceFixture, AParameterCallbackIsRegisteredOnce) {
  EXPECT_TRUE(instance->startPrmCallback(233, 0));
  EXPECT_FALSE(instance->startPrmCallback(233, 0));
  // A registration stored twice would report this change twice. The check below matches the start
  // of the line only, so text after the value does not matter.
  ASSERT_TRUE(instance->setPrm(233, 0, 9));
  EXPECT_EQ(
      std::count_if(observer.lines.begin(), observer.lines.end(),
                    [](const std::string& line) { return line.rfind("prm 233/0 9", 0) == 0; }),
      1);
  EXPECT_TRUE(instance->stopPrmCallback(233, 0));
}

TEST_F(InstanceFixture, DataBlocksAreCopiesTheCallerOwns) {
  unsigned char* data = nullptr;
  unsigned int size = 0;
  ASSERT_TRUE(instance->getSceneData(&data, &size, false));
  ASSERT_NE(data, nullptr);
  EXPECT_GT(size, 0u);
  // The block is still the caller's after this call: setSceneData does not take it over, so it is
  // freed here with delete[], as each block from a getter must be.
  EXPECT_TRUE(instance->setSceneData(data, size, false));
  delete[] data;
  // The lambdas give the getters one common shape, with the extra selector fixed to an accepted
  // value, so one loop can check that each hands out a filled block.
  for (const auto& get : std::vector<std::function<bool(unsigned char**, unsigned int*)>>{
           [&](unsigned char**d, unsigned int*s) { return instance->getMonitorEqData(d, s); },
           [&](unsigned char**d, unsigned int*s) { return instance->getMicEqData(d, s); },
           [&](unsigned char**d, unsigned int*s) {
             return instance->getPresetVoiceData(d, s, 0xFFFF);
           },
           [&](unsigned char**d, unsigned int*s) {
             return instance->getGameEffectData(d, s, 2);
           }}) {
    unsigned char* block = nullptr;
    unsigned int length = 0;
    ASSERT_TRUE(get(&block, &length));
    EXPECT_GT(length, 0u);
    delete[] block;
  }
}

TEST_F(InstanceFixture, AFailedGetLeavesTheOutputsAlone) {
  // The sentinel address and 77 would show any write. Since a failed get leaves the pointer as it
  // was, a caller must check the result before using or freeing the block.
  unsigned char sentinel = 0;
  unsigned char* data = &sentinel;
  unsigned int size = 77;
  EXPECT_FALSE(instance->getPresetVoiceData(&data, &size, 7));
  EXPECT_FALSE(instance->getGameEffectData(&data, &size, 9));
  EXPECT_EQ(data, &sentinel);
  EXPECT_EQ(size, 77u);
}

// The plug-in answers 1, not a negative code, for an id it has no item for.
TEST_F(InstanceFixture, AnUnknownParameterHasNoChannelsAndNoName) {
  // A code of 1 passes a check for negative values, so testing the sign alone would report success
  // here. The preset count and name show that neither output is written.
  for (const uint16_t id : {uint16_t(854), uint16_t(0xFFFF)}) {
    unsigned short count = 77;
    EXPECT_FALSE(instance->getPrmChNum(id, &count)) << id;
    EXPECT_EQ(count, 77) << id;
    std::string name = "kept";
    EXPECT_FALSE(instance->getPrmNameStr(id, 0, name)) << id;
    EXPECT_EQ(name, "kept") << id;
  }
  // Id 0 does exist, which shows that the refusals above come from the ids and not from a getter
  // that always fails.
  unsigned short count = 0;
  EXPECT_TRUE(instance->getPrmChNum(0, &count));
  EXPECT_GT(count, 0);
  std::string name;
  EXPECT_TRUE(instance->getPrmNameStr(0, 0, name));
  EXPECT_FALSE(name.empty());
}

TEST_F(InstanceFixture, WithoutAnAsyncHandlerRequestsAreDroppedAndSettingsAnswerNothing) {
  instance->queryFirmwareVersion();
  // There is nowhere to keep the id, so 5 is dropped and the getter answers 0. Sending fails as
  // well, while terminate still succeeds.
  instance->setPrmSyncReqID(5);
  EXPECT_EQ(instance->getPrmSyncReqID(), 0);
  EXPECT_FALSE(instance->isValid());
  unsigned char bytes[] = {0xF0, 0xF7};
  EXPECT_FALSE(instance->sendData(bytes, sizeof bytes));
  EXPECT_TRUE(instance->terminate());
}

TEST(ClassFactoryTest, AnInstanceNeedsAModelPlugIn) {
  // The address 0x1 is only a marker and is never dereferenced. It shows that a failed create
  // leaves the output untouched instead of setting it to null.
  Instance* out = reinterpret_cast<Instance*>(0x1);
  EXPECT_FALSE(ClassFactory::create(out, nullptr, nullptr));
  EXPECT_EQ(out, reinterpret_cast<Instance*>(0x1));
}

class CountingHandler : public MyEventHandler {
 public:
  int events = 0;
  void handleEvent(QEvent*) override { ++events; }
};

TEST(MyEventDriverTest, OnlyTheLayersOwnEventTypeReachesTheHandler) {
  // QCoreApplication keeps references to argc and argv, so they are declared first and outlive it.
  int argc = 1;
  char name[] = "device_instance_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  CountingHandler handler;
  MyEventDriver driver(&handler);
  // 1000 is QEvent::User, the first value open to custom events, so being a custom event is not
  // enough to reach the handler. sendEvent delivers before it returns, so the count can be checked
  // at once.
  QEvent updater(QEvent::Type(1000));
  QCoreApplication::sendEvent(&driver, &updater);
  EXPECT_EQ(handler.events, 0);
  QEvent own(QEvent::Type(1001));
  QCoreApplication::sendEvent(&driver, &own);
  EXPECT_EQ(handler.events, 1);
  // Posted events wait in the queue until processEvents runs. The count goes from 1 to 3, so two
  // posts are delivered separately and not merged into one.
  driver.postEvent();
  driver.postEvent();
  QCoreApplication::processEvents();
  EXPECT_EQ(handler.events, 3);
}

}  // namespace
}  // namespace devicetest
