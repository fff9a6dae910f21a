// The threads that call into a port at once: Core MIDI's receive thread
// delivering while the client destroys the port or drops an observer. Run
// under ThreadSanitizer too.

#include <atomic>
#include <functional>
#include <thread>

#include "BulkTestRig.h"
#include "DeviceSides.h"
#include "TestObservers.h"
#include "VirtualTime.h"

namespace bulktest {
namespace {

constexpr uint16_t kQK20 = 0x0102;

// Answers from the device, one delivery after the other, until stopped.
class Flood {
 public:
  explicit Flood(std::shared_ptr<RecordingSide> side)
      : thread_([this, side] {
          const Bytes message = {0xF0, 0x7D, 0x10, 0x01, 0x02, 0x03, 0xF7};
          while (!stop_) side->answer(message);
        }) {}
  // The join ends the last answer() call before the scope that holds the Flood is left, so what
  // follows that scope runs without deliveries from it.
  ~Flood() {
    stop_ = true;
    thread_.join();
  }

 private:
  // Declared before thread_: members are initialised in this order, and the thread reads the flag
  // as soon as it starts.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Fails the test when called after it was retired.
class RetiringObserver final : public TestObserver<IUsbBulkPortObserver> {
 public:
  HRESULT Event(IUsbBulkPort*, _USBBULKPORT_EVENT, unsigned long, unsigned long) override {
    EXPECT_FALSE(retired_.load());
    ++calls_;
    return S_OK;
  }
  void retire() { retired_ = true; }
  int calls() const { return calls_; }

 private:
  std::atomic<bool> retired_{false};
  std::atomic<int> calls_{0};
};

// Unregisters itself from inside its first delivery, on the receive thread.
class SelfRemovingPortObserver final : public TestObserver<IUsbBulkPortObserver> {
 public:
  HRESULT Event(IUsbBulkPort* port, _USBBULKPORT_EVENT, unsigned long, unsigned long) override {
    // A first argument of 0 removes the observer, where the tests pass 1 to add it. Only the first
    // call asks for removal.
    if (++calls_ == 1) result_ = port->RegisterObserver(0, this);
    return S_OK;
  }
  int calls() const { return calls_; }
  HRESULT result() const { return result_; }

 private:
  std::atomic<int> calls_{0};
  // Starts as a failure, so a removal that never ran cannot pass for S_OK.
  std::atomic<HRESULT> result_{E_FAIL};
};

class ThreadTest : public BulkTest {
 protected:
  // Starts no Flood itself: a test registers its observers first and then floods side. The device
  // reference stays with the fixture until TearDown(), while the returned port is the test's to
  // release.
  IUsbBulkPort* openFlooded() {
    writeModels({model(kQK20)});
    plug(profile(kQK20), {side});
    audio =
        publishAudio("VelmorUSBAudioEngine2:2f5a:0102:0100:QK20:L-14100000:ASIO", 48000, 2, 2, 0);
    device = openDev(0);
    uint32_t count = 0;
    EXPECT_EQ(device->GetPorts(&count), S_OK);
    return openPort(device, 0);
  }
  void TearDown() override {
    if (device != nullptr) device->Release();
    BulkTest::TearDown();
  }
  // Spins without a time limit, so a Flood has to be running and the observer still registered.
  static void waitForCalls(const RetiringObserver& observer, int calls) {
    while (observer.calls() < calls) std::this_thread::yield();
  }

  std::shared_ptr<RecordingSide> side = std::make_shared<RecordingSide>();
  std::unique_ptr<PublishedDevice> audio;
  IUsbBulkDev* device = nullptr;
};

// The Flood outlives the port and goes on answering during and after Release(), so a delivery that
// begins after retire() trips the check in Event. The reference count of 1 shows that the port has
// given back its own.
TEST_F(ThreadTest, DestroyWhileReceivingEndsTheDeliveriesBeforeItReturns) {
  IUsbBulkPort* port = openFlooded();
  ASSERT_NE(port, nullptr);
  auto* observer = new RetiringObserver;
  ASSERT_EQ(port->RegisterObserver(1, observer), S_OK);
  {
    Flood flood(side);
    waitForCalls(*observer, 50);
    port->Release();
    observer->retire();
    EXPECT_EQ(observer->references(), 1);
  }
  observer->Release();
}

TEST_F(ThreadTest, ObserverDroppedWhileReceivingIsNotCalledOnceRemovalReturns) {
  IUsbBulkPort* port = openFlooded();
  ASSERT_NE(port, nullptr);
  auto* dropped = new RetiringObserver;
  auto* kept = new RetiringObserver;
  ASSERT_EQ(port->RegisterObserver(1, dropped), S_OK);
  ASSERT_EQ(port->RegisterObserver(1, kept), S_OK);
  {
    Flood flood(side);
    waitForCalls(*dropped, 50);
    ASSERT_EQ(port->RegisterObserver(0, dropped), S_OK);
    dropped->retire();
    EXPECT_EQ(dropped->references(), 1);
    // Sampled after the removal: if it reads 80, the wait lasts until 130, which proves that
    // deliveries still reach the remaining observer.
    const int keptCalls = kept->calls();
    waitForCalls(*kept, keptCalls + 50);
    port->Release();
  }
  dropped->Release();
  kept->Release();
}

TEST_F(ThreadTest, ObserverMayUnregisterItselfOnTheReceiveThread) {
  IUsbBulkPort* port = openFlooded();
  ASSERT_NE(port, nullptr);
  auto* removing = new SelfRemovingPortObserver;
  auto* kept = new RetiringObserver;
  ASSERT_EQ(port->RegisterObserver(1, removing), S_OK);
  ASSERT_EQ(port->RegisterObserver(1, kept), S_OK);
  {
    Flood flood(side);
    waitForCalls(*kept, 50);
  }
  // Read once the Flood has been joined. A single call, against 50 or more for the other observer,
  // shows that the removal held from the first delivery on.
  EXPECT_EQ(removing->calls(), 1);
  EXPECT_EQ(removing->result(), S_OK);
  EXPECT_EQ(removing->references(), 1);
  port->Release();
  removing->Release();
  kept->Release();
}

TEST_F(ThreadTest, ConcurrentAsyncWritersEachFillTheSlotAlone) {
  IUsbBulkPort* port = openFlooded();
  ASSERT_NE(port, nullptr);
  constexpr int kMessages = 10;
  const auto writer = [&](uint8_t id) {
    return [&, id] {
      for (uint8_t n = 0; n < kMessages; ++n) {
        // The second and third bytes carry the writer and its running number, so the order can be
        // checked from the pieces alone.
        Bytes message = {0xF0, id, n, 0xF7};
        const HRESULT result = port->Output(OUTPUT_ASYNC, 4, message.data(), 0);
        // E_PENDING counts as accepted too, since the wait below expects every message to arrive.
        EXPECT_TRUE(result == S_OK || result == E_PENDING);
      }
    };
  };
  allOnVirtualTime(std::vector<std::function<void()>>{writer(1), writer(2)});
  // With 10 messages from each writer this waits for 1 + 2 * 10 = 21 pieces. The one at index 0
  // belongs to neither writer, so the check starts at index 1.
  runUntil([&] { return side->pieces().size() == 1 + 2 * kMessages; });
  // Each writer's messages arrive whole and in its own order.
  uint8_t next[3] = {0, 0, 0};
  const std::vector<Bytes> pieces = side->pieces();
  for (size_t i = 1; i < pieces.size(); ++i) {
    ASSERT_EQ(pieces[i].size(), 4u);
    const uint8_t id = pieces[i][1];
    ASSERT_TRUE(id == 1 || id == 2);
    // Each writer has its own counter, so the two may interleave: 1/0, 2/0, 1/1 passes, but 1/1
    // before 1/0 fails.
    EXPECT_EQ(pieces[i][2], next[id]++);
  }
  // Virtual time keeps moving during the release, so a wait on that clock inside it can end.
  runAdvancing([&] { port->Release(); });
}

}  // namespace
}  // namespace bulktest
