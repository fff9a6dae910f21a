// Hot-plug: the observation installed by the first RegisterObserver on this
// thread's run loop, the events it sends and the rediscovery they lead to.

#include <cstdlib>

#include "BulkTestRig.h"
#include "DeviceSides.h"
#include "TestObservers.h"
#include "VirtualTime.h"

namespace bulktest {
namespace {

constexpr uint16_t kQK20 = 0x0102;
constexpr uint32_t kSecondLocation = 0x14200000;

// Delivers what the notification ports have for this thread's run loop.
void runLoop() {
  CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
}

// What a self-removing observer saw, kept outside it since it goes away.
struct RemovalRecord {
  int events = 0;
  HRESULT result = E_FAIL;
  bool destroyed = false;
};

// Unregisters itself from inside its event; the list may hold its only
// reference, so it must live on until its call returns.
class SelfRemovingObserver final : public TestObserver<IUsbBulkObserver> {
 public:
  SelfRemovingObserver(IUsbBulk* library, RemovalRecord& record)
      : library_(library), record_(record) {}
  ~SelfRemovingObserver() override { record_.destroyed = true; }
  HRESULT Event(_USBBULK_EVENT) override {
    const HRESULT result = library_->RegisterObserver(0, this);
    // Members are still there after the removal.
    record_.result = result;
    record_.events = ++events_;
    return S_OK;
  }

 private:
  IUsbBulk* library_;
  RemovalRecord& record_;
  int events_ = 0;
};

class HotPlugTest : public BulkTest {
 protected:
  void SetUp() override {
    BulkTest::SetUp();
    writeModels({model(kQK20)});
  }
  void plugQK20(uint32_t location) {
    plug(profile(kQK20, location), {std::make_shared<RecordingSide>()});
  }
};

TEST_F(HotPlugTest, ArmingSendsNothingAndEveryObserverHearsOfEachArrivalAndDeparture) {
  plugQK20(kLocation);
  tagUBDEVDATA data{};
  ASSERT_EQ(getDevs(data), S_OK);
  std::free(data.devices);
  auto* first = new ListObserver;
  auto* second = new ListObserver;
  ASSERT_EQ(library()->RegisterObserver(1, first), S_OK);
  ASSERT_EQ(library()->RegisterObserver(1, second), S_OK);
  runLoop();
  EXPECT_TRUE(first->events().empty());
  EXPECT_TRUE(second->events().empty());

  // The list is still valid: no rediscovery, so there is no second entry yet.
  IUsbBulkDev* device = nullptr;
  EXPECT_EQ(library()->OpenDev(1, &device), E_FAIL);

  plugQK20(kSecondLocation);
  runLoop();
  EXPECT_EQ(first->events(), std::vector<uint32_t>{USBBULK_EVENT_DEVICE_CHANGED});
  EXPECT_EQ(second->events(), std::vector<uint32_t>{USBBULK_EVENT_DEVICE_CHANGED});
  // The event made the list stale: OpenDev rediscovers.
  device = openDev(1);
  ASSERT_NE(device, nullptr);
  tagUBDEVINFO info{};
  ASSERT_EQ(device->GetDevInfo(&info), S_OK);
  EXPECT_NE(text(info.deviceUID).find("L-14200000"), std::string::npos);
  device->Release();

  unplug(kSecondLocation);
  runLoop();
  EXPECT_EQ(first->events().size(), 2u);
  EXPECT_EQ(second->events().size(), 2u);
  releaseLibrary();
  EXPECT_EQ(first->references(), 1);
  first->Release();
  second->Release();
}

TEST_F(HotPlugTest, AnArrivalGivesADeviceWithoutAudioTheWholeWaitAgain) {
  plugQK20(kLocation);
  auto* observer = new ListObserver;
  ASSERT_EQ(library()->RegisterObserver(1, observer), S_OK);
  tagUBDEVDATA data{};
  ASSERT_EQ(getDevs(data), S_OK);
  std::free(data.devices);
  ASSERT_EQ(getDevs(data), S_OK);
  std::free(data.devices);
  EXPECT_EQ(elapsedMs(), 2000u) << "the second listing does not wait";
  plugQK20(kSecondLocation);
  runLoop();
  ASSERT_EQ(observer->events().size(), 1u);
  ASSERT_EQ(getDevs(data), S_OK);
  EXPECT_EQ(data.count, 2u);
  std::free(data.devices);
  EXPECT_EQ(elapsedMs(), 6000u) << "both are waited for after the arrival";
  releaseLibrary();
  observer->Release();
}

TEST_F(HotPlugTest, RegistrationChecksItsArgumentsAfterStartingTheObservation) {
  auto* observer = new ListObserver;
  EXPECT_EQ(library()->RegisterObserver(2, observer), E_INVALIDARG);
  EXPECT_EQ(library()->RegisterObserver(1, nullptr), E_INVALIDARG);
  EXPECT_EQ(library()->RegisterObserver(0, observer), S_OK);  // not registered: ignored
  EXPECT_EQ(observer->references(), 1);
  plugQK20(kLocation);
  runLoop();
  EXPECT_TRUE(observer->events().empty());
  observer->Release();
}

TEST_F(HotPlugTest, WithoutModelListNoObservationStarts) {
  writeModelValues(
      Owned<CFArrayRef>(CFArrayCreate(kCFAllocatorDefault, nullptr, 0, &kCFTypeArrayCallBacks))
          .get());
  auto* observer = new ListObserver;
  EXPECT_EQ(library()->RegisterObserver(1, observer), E_FAIL);
  EXPECT_EQ(library()->RegisterObserver(2, observer), E_FAIL);
  EXPECT_EQ(observer->references(), 1);
  observer->Release();
}

TEST_F(HotPlugTest, ObserverMayUnregisterItselfInsideItsEvent) {
  RemovalRecord record;
  auto* removing = new SelfRemovingObserver(library(), record);
  auto* staying = new ListObserver;
  ASSERT_EQ(library()->RegisterObserver(1, removing), S_OK);
  ASSERT_EQ(library()->RegisterObserver(1, staying), S_OK);
  removing->Release();  // the library holds the only reference now
  plugQK20(kLocation);
  runLoop();
  EXPECT_EQ(record.events, 1);
  EXPECT_EQ(record.result, S_OK);
  EXPECT_TRUE(record.destroyed);
  plugQK20(kSecondLocation);
  runLoop();
  EXPECT_EQ(staying->events().size(), 2u);
  staying->Release();
}

TEST_F(HotPlugTest, LibraryReleasedFromItsOwnEventGoesOnceTheEventReturns) {
  IUsbBulk* bulk = library();
  bulk->AddRef();
  releaseLibrary();
  auto* observer = new ReleasingObserver<IUsbBulkObserver, _USBBULK_EVENT>(bulk);
  auto* other = new ListObserver;
  ASSERT_EQ(bulk->RegisterObserver(1, observer), S_OK);
  ASSERT_EQ(bulk->RegisterObserver(1, other), S_OK);
  plugQK20(kLocation);
  runLoop();
  // The other observer still hears of the arrival; then both are let go.
  EXPECT_EQ(observer->calls(), 1);
  EXPECT_EQ(other->events(), std::vector<uint32_t>{USBBULK_EVENT_DEVICE_CHANGED});
  EXPECT_EQ(observer->references(), 1);
  EXPECT_EQ(other->references(), 1);
  // The run loop no longer carries its notifications.
  plugQK20(kSecondLocation);
  runLoop();
  EXPECT_EQ(observer->calls(), 1);
  observer->Release();
  other->Release();
}

TEST_F(HotPlugTest, DestroyedLibraryLeavesTheRunLoopAndItsObservers) {
  auto* observer = new ListObserver;
  ASSERT_EQ(library()->RegisterObserver(1, observer), S_OK);
  EXPECT_EQ(observer->references(), 2);
  releaseLibrary();
  EXPECT_EQ(observer->references(), 1);
  plugQK20(kLocation);
  runLoop();
  EXPECT_TRUE(observer->events().empty());
  observer->Release();
}

}  // namespace
}  // namespace bulktest
