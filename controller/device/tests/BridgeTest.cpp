// The bridges between the bulk library's threads and the main thread: what
// the library's thread leaves is passed on once by the main thread, and a
// bridge destroyed while the library is delivering is never reached again.

#include <BulkDevNotificationBridgeForEditor.h>
#include <BulkPortNotificationBridgeForEditor.h>
#include <MyEventDriver.h>
#include <MyEventHandler.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "CountedBulkDevice.h"

namespace devicetest {
namespace {

using Bytes = std::vector<uint8_t>;

class ReceivingTarget : public IBulkPortNotification {
 public:
  std::vector<Bytes> calls;
  void notifyBulkPortEvent(const unsigned char* data, int length) override {
    calls.emplace_back(data, data + length);
  }
};

HRESULT deliver(IUsbBulkPortObserver* observer, Bytes& bytes) {
  tagUBPDATA record{uint32_t(bytes.size()), bytes.data()};
  return observer->Event(nullptr, USBBULKPORT_EVENT_DATA_RECEIVED,
                         reinterpret_cast<unsigned long>(&record), 0);
}

// The port's side the bridge talks to: it keeps the observer the bridge
// registers, as the bulk library does, with a reference of its own.
class ObservedPort : public IUsbBulkPort {
 public:
  HRESULT QueryInterface(REFIID, LPVOID* ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ULONG(++references); }
  ULONG Release() override { return ULONG(--references); }
  HRESULT RegisterObserver(uint32_t mask, IUsbBulkPortObserver* registered) override {
    {
      std::lock_guard lock(mutex);
      masks.push_back(mask);
      if (mask != 0) {
        registered->AddRef();
        observer = registered;
      }
    }
    // As a device that answers at once: bytes delivered while the bridge
    // registers, before its constructor has returned.
    if (mask != 0 && !deliverOnRegister.empty()) deliver(registered, deliverOnRegister);
    return S_OK;
  }
  HRESULT Output(uint32_t, uint32_t, uint8_t*, unsigned long) override { return E_FAIL; }
  HRESULT Reset(uint32_t) override { return E_NOTIMPL; }

  // The observer, still referenced by the port after its removal, so a
  // delivery under way can finish; the caller releases it.
  IUsbBulkPortObserver* takeObserver() {
    std::lock_guard lock(mutex);
    return std::exchange(observer, nullptr);
  }

  std::atomic<int> references{1};
  std::mutex mutex;
  std::vector<uint32_t> masks;
  IUsbBulkPortObserver* observer = nullptr;
  Bytes deliverOnRegister;
};

class IdleOnEvent : public MyEventHandler {
 public:
  IBulkLibProcess* bridge = nullptr;
  int events = 0;
  void handleEvent(QEvent*) override {
    ++events;
    bridge->idle();
  }
};

// The main thread's side every bridge posts to.
class MainThread : public testing::Test {
 protected:
  int argc = 1;
  char name[20] = "device_bridge_test";
  char* argv[2] = {name, nullptr};
  QCoreApplication app{argc, argv};
  IdleOnEvent handler;
  MyEventDriver driver{&handler};
};

class PortBridge : public MainThread {
 protected:
  void SetUp() override {
    port.AddRef();  // the reference the bridge takes over
    bridge = std::make_unique<BulkPortNotificationBridgeForEditor>(&target, &port, &driver);
    handler.bridge = bridge.get();
    observer = port.takeObserver();
    ASSERT_NE(observer, nullptr);
  }
  // The driver goes after the bridge and drops the events still posted.
  void TearDown() override {
    bridge.reset();
    if (observer != nullptr) observer->Release();
  }

  ReceivingTarget target;
  ObservedPort port;
  std::unique_ptr<BulkPortNotificationBridgeForEditor> bridge;
  IUsbBulkPortObserver* observer = nullptr;
};

TEST_F(PortBridge, ThreeDeliveriesReachTheTargetJoinedInOneCall) {
  EXPECT_EQ(port.masks, std::vector<uint32_t>{3});
  std::thread receiver([&] {
    for (Bytes bytes : {Bytes{0xF0, 0x01}, Bytes{0x02}, Bytes{0x03, 0xF7}}) {
      EXPECT_EQ(deliver(observer, bytes), S_OK);
    }
  });
  receiver.join();
  QCoreApplication::processEvents();
  EXPECT_EQ(handler.events, 3);
  EXPECT_EQ(target.calls, (std::vector<Bytes>{{0xF0, 0x01, 0x02, 0x03, 0xF7}}));
}

TEST_F(PortBridge, BytesDeliveredWhileTheBridgeRegistersAreAnnounced) {
  bridge.reset();
  observer->Release();
  port.deliverOnRegister = {0xF0, 0x7E, 0xF7};
  port.AddRef();
  bridge = std::make_unique<BulkPortNotificationBridgeForEditor>(&target, &port, &driver);
  handler.bridge = bridge.get();
  observer = port.takeObserver();
  QCoreApplication::processEvents();
  EXPECT_EQ(handler.events, 1);
  EXPECT_EQ(target.calls, (std::vector<Bytes>{{0xF0, 0x7E, 0xF7}}));
}

TEST_F(PortBridge, OnlyReceivedDataReachesTheBridge) {
  tagUBPDATA empty{4, nullptr};
  EXPECT_EQ(observer->Event(nullptr, USBBULKPORT_EVENT_SEND_DONE, 1, 7), S_OK);
  EXPECT_EQ(observer->Event(nullptr, USBBULKPORT_EVENT_RECEIVE_ERROR, 0, 0), E_FAIL);
  EXPECT_EQ(observer->Event(nullptr, USBBULKPORT_EVENT_DATA_RECEIVED, 0, 0), E_FAIL);
  EXPECT_EQ(observer->Event(nullptr, USBBULKPORT_EVENT_DATA_RECEIVED,
                            reinterpret_cast<unsigned long>(&empty), 0),
            E_FAIL);
  QCoreApplication::processEvents();
  EXPECT_EQ(handler.events, 0);
  EXPECT_TRUE(target.calls.empty());
}

TEST_F(PortBridge, ABridgeDestroyedDuringDeliveriesIsNeverReachedAgain) {
  std::atomic<bool> stop{false};
  std::atomic<int> delivered{0};
  std::thread receiver([&] {
    Bytes bytes(64, 0x01);
    while (!stop) {
      deliver(observer, bytes);
      ++delivered;
    }
  });
  while (delivered < 10) std::this_thread::yield();
  bridge.reset();
  // The observer is withdrawn first, the port's reference given back last.
  EXPECT_EQ(port.masks, (std::vector<uint32_t>{3, 0}));
  EXPECT_EQ(port.references, 1);
  const int atDestruction = delivered;
  while (delivered < atDestruction + 10) std::this_thread::yield();
  stop = true;
  receiver.join();
}

class ChangeTarget : public IBulkDevNotification {
 public:
  int changes = 0;
  void notifyBulkDevParameterChanged() override { ++changes; }
};

// The device's side the bridge talks to: a device that reports a change at
// once, while the bridge registers, before its constructor has returned.
class ChangingDevice : public CountedBulkDevice {
 public:
  HRESULT RegisterObserver(uint32_t mask, IUsbBulkDevObserver* registered) override {
    masks.push_back(mask);
    if (mask != 0) registered->Event(USBBULKDEV_EVENT_PARAMETER_CHANGED);
    return S_OK;
  }

  std::vector<uint32_t> masks;
};

using DevBridge = MainThread;

TEST_F(DevBridge, AChangeReportedWhileTheBridgeRegistersIsAnnouncedOnce) {
  ChangeTarget target;
  ChangingDevice device;
  device.AddRef();  // the reference the bridge takes over
  auto bridge = std::make_unique<BulkDevNotificationBridgeForEditor>(&target, &device, &driver);
  handler.bridge = bridge.get();
  QCoreApplication::processEvents();
  EXPECT_EQ(handler.events, 1);
  EXPECT_EQ(target.changes, 1);
  bridge.reset();
  EXPECT_EQ(device.masks, (std::vector<uint32_t>{USBBULKDEV_EVENT_PARAMETER_CHANGED, 0}));
  EXPECT_EQ(device.references, 1);
}

}  // namespace
}  // namespace devicetest
