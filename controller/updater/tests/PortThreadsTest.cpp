// The port's threads on virtual time: cutting deliveries into replies, and
// the output thread's immediate and batched sends against a port that
// records what it is given.
#include <PlatformClock/PlatformClock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "ICommandEngine.h"
#include "MidiReceiveThread.h"
#include "OutThread.h"
#include "SendObserverThread.h"
#include "UpdaterReplies.h"
#include "UpdaterTiming.h"
#include "UsbBulkPortObserverForUpdater.h"

namespace updatertest {
namespace {

namespace clk = platform::clock;

// Keeps the replies the receive thread hands over, for the test thread.
class ReplyLog : public ICommandEngine {
 public:
  bool output(const std::vector<uint8_t>&) override { return false; }
  void notify(int id, const uint8_t* message, uint32_t length) override {
    std::lock_guard lock(mutex_);
    replies_.push_back({id, Bytes(message, message + length)});
    clk::notifyAll(changed_);
  }
  // Waits until count replies came; the receive thread needs no time to
  // pass, only its wake.
  std::vector<std::pair<int, Bytes>> waitFor(size_t count) {
    std::unique_lock lock(mutex_);
    clk::wait(lock, changed_, [&] { return replies_.size() >= count; });
    return replies_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<int, Bytes>> replies_;
};

class ReceiveThread : public testing::Test {
 protected:
  void SetUp() override { clk::useVirtualClock(); }
  void TearDown() override {
    thread_.reset();
    clk::useRealClock();
  }
  void deliver(const Bytes& bytes) {
    if (!thread_) thread_ = std::make_unique<MidiReceiveThread>(&log_, 50);
    thread_->enqueue(bytes.data(), uint32_t(bytes.size()));
  }

  ReplyLog log_;
  std::unique_ptr<MidiReceiveThread> thread_;
};

const Bytes kVersion = reply(0x10, 0x02, concat({0x00}, concat(text("MAIN", 8), text("V1.5", 8))));
const Bytes kSetting = reply(0x10, 0x03, {0x00, 0x00, 0x00, 0x10});

struct DeliveryCase {
  const char* name;
  std::vector<Bytes> deliveries;
  std::vector<Bytes> replies;
};

class Deliveries : public ReceiveThread, public testing::WithParamInterface<DeliveryCase> {};

TEST_P(Deliveries, AreCutIntoWholeReplies) {
  for (const Bytes& delivery : GetParam().deliveries) deliver(delivery);
  const auto replies = log_.waitFor(GetParam().replies.size());
  // Nothing more is queued behind them.
  EXPECT_TRUE(thread_->isQueueEmpty());
  ASSERT_EQ(replies.size(), GetParam().replies.size());
  for (size_t i = 0; i < replies.size(); ++i) EXPECT_EQ(replies[i].second, GetParam().replies[i]);
}

Bytes head(const Bytes& bytes, size_t n) {
  return Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
}
Bytes tail(const Bytes& bytes, size_t n) {
  return Bytes(bytes.begin() + std::ptrdiff_t(n), bytes.end());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Deliveries,
    testing::Values(
        DeliveryCase{"TwoInOne", {concat(kVersion, kSetting)}, {kVersion, kSetting}},
        DeliveryCase{"SplitOverTwo", {head(kVersion, 5), tail(kVersion, 5)}, {kVersion}},
        DeliveryCase{"StrayBytesAfterTheEnd",
                     {concat(kSetting, {0x01, 0x02}), kVersion},
                     {kSetting, kVersion}},
        DeliveryCase{"UnfinishedThenANewStart", {concat(head(kVersion, 12), kSetting)}, {kSetting}},
        DeliveryCase{"StrayEndWithoutStart", {concat({0x05, 0xF7}, kSetting)}, {kSetting}},
        // Bytes without an end stop being kept once they pass the limit; the
        // next reply still comes whole.
        DeliveryCase{"EndlessMessageIsDropped",
                     {concat({0xF0}, Bytes(MidiReceiveThread::kLongestMessage + 10, 0x11)),
                      Bytes(100, 0x22), kSetting},
                     {kSetting}}),
    [](const testing::TestParamInfo<DeliveryCase>& info) { return info.param.name; });

// The observer hands data deliveries on and answers the others as the
// plug-in's interface says.
TEST_F(ReceiveThread, PortObserverPassesOnlyDataOn) {
  UsbBulkPortObserverForUpdater* observer = UsbBulkPortObserverForUpdater::create();
  observer->set(&log_, 50);
  Bytes bytes = kSetting;
  tagUBPDATA data{uint32_t(bytes.size()), bytes.data()};
  tagUBPDATA empty{0, nullptr};
  EXPECT_EQ(observer->Event(nullptr, USBBULKPORT_EVENT_SEND_DONE, 0, 0), S_OK);
  EXPECT_EQ(observer->Event(nullptr, USBBULKPORT_EVENT_RECEIVE_ERROR, 0, 0), E_FAIL);
  EXPECT_EQ(observer->Event(nullptr, USBBULKPORT_EVENT_DATA_RECEIVED,
                            reinterpret_cast<unsigned long>(&empty), 0),
            E_FAIL);
  EXPECT_EQ(observer->Event(nullptr, USBBULKPORT_EVENT_DATA_RECEIVED,
                            reinterpret_cast<unsigned long>(&data), 0),
            S_OK);
  EXPECT_EQ(log_.waitFor(1).size(), 1u);
  IUnknown* asked = nullptr;
  EXPECT_EQ(observer->QueryInterface(IID_IUsbBulkPortObserver.cfBytes(),
                                     reinterpret_cast<LPVOID*>(&asked)),
            S_OK);
  EXPECT_EQ(asked->Release(), 1u);
  EXPECT_EQ(observer->Release(), 0u);
}

// A port that keeps every Output and reports a queued batch as sent from a
// thread of its own, as the plug-in does.
class RecordingPort : public IUsbBulkPort {
 public:
  struct Call {
    uint32_t kind;
    Bytes bytes;
  };
  HRESULT QueryInterface(REFIID, LPVOID*) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT RegisterObserver(uint32_t mask, IUsbBulkPortObserver* observer) override {
    std::lock_guard lock(mutex_);
    observer_ = mask != 0 ? observer : nullptr;
    return S_OK;
  }
  HRESULT Output(uint32_t kind, uint32_t length, uint8_t* bytes, unsigned long cookie) override {
    IUsbBulkPortObserver* observer = nullptr;
    {
      std::lock_guard lock(mutex_);
      calls.push_back({kind, Bytes(bytes, bytes + length)});
      observer = observer_;
      clk::notifyAll(changed_);
    }
    if (kind == OUTPUT_ASYNC_NOTIFY && observer != nullptr) {
      if (holdDone) {
        std::lock_guard lock(mutex_);
        held_ = cookie;
        holdDone = false;
      } else {
        observer->Event(this, USBBULKPORT_EVENT_SEND_DONE, doneResult, cookie);
      }
    }
    return S_OK;
  }
  void releaseWith(unsigned long cookie) {
    IUsbBulkPortObserver* observer = nullptr;
    {
      std::lock_guard lock(mutex_);
      observer = observer_;
    }
    observer->Event(this, USBBULKPORT_EVENT_SEND_DONE, 1, cookie);
  }
  // Frees a held batch that was never reported.
  void releaseHeldBatch() { delete[] reinterpret_cast<uint8_t*>(held_); }
  HRESULT Reset(uint32_t) override { return S_OK; }

  std::vector<Call> waitFor(size_t count) {
    std::unique_lock lock(mutex_);
    clk::wait(lock, changed_, [&] { return calls.size() >= count; });
    return calls;
  }

  std::vector<Call> calls;
  // The next batch's send-done waits for releaseHeld().
  std::atomic<bool> holdDone{false};
  // What send-done reports: 1 every byte went out, 0 not.
  unsigned long doneResult = 1;

 private:
  unsigned long held_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  IUsbBulkPortObserver* observer_ = nullptr;
};

class OutputThread : public testing::Test {
 protected:
  void SetUp() override { clk::useVirtualClock(); }
  void TearDown() override { clk::useRealClock(); }
  RecordingPort port_;
  UpdaterTiming timing_;
};

// One pass over a queue of 40000 and 30000 bytes: a full batch of 64 KiB
// with the second message split, then the rest. The loop is stopped so the
// pass sees both messages queued.
TEST_F(OutputThread, QueuedMessagesGoOutInBatchesOfAtMost64KiB) {
  OutThread out(&port_, timing_);
  out.stop();
  EXPECT_TRUE(out.sendSysEx(Bytes(40000, 0x01), true));
  EXPECT_TRUE(out.sendSysEx(Bytes(30000, 0x02), true));
  out.output();
  const auto calls = port_.waitFor(2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].kind, uint32_t(OUTPUT_ASYNC_NOTIFY));
  ASSERT_EQ(calls[0].bytes.size(), 65536u);
  EXPECT_EQ(calls[0].bytes[39999], 0x01);
  EXPECT_EQ(calls[0].bytes[40000], 0x02);
  EXPECT_EQ(calls[1].bytes, Bytes(4464, 0x02));
}

// A send-done without a batch frees nothing and still lets the next go.
TEST_F(OutputThread, SendDoneWithoutACookieStillWakesTheQueue) {
  OutThread out(&port_, timing_);
  port_.holdDone = true;
  EXPECT_TRUE(out.sendSysEx(Bytes(10, 0x03), true));
  ASSERT_EQ(port_.waitFor(1).size(), 1u);
  EXPECT_TRUE(out.sendSysEx(Bytes(20, 0x04), true));
  port_.releaseWith(0);
  const auto calls = port_.waitFor(2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].bytes, Bytes(20, 0x04));
  port_.releaseHeldBatch();
}

TEST_F(OutputThread, ImmediateSendGoesOutAtOnceOnTheCallersThread) {
  OutThread out(&port_, timing_);
  const Bytes message{0xF0, 0x01, 0xF7};
  EXPECT_TRUE(out.sendSysEx(message, false));
  ASSERT_EQ(port_.calls.size(), 1u);
  EXPECT_EQ(port_.calls[0].kind, uint32_t(OUTPUT_SYNC));
  EXPECT_EQ(port_.calls[0].bytes, message);
}

// The send observer answers no query, and its count is shared with the
// port's threads: the port drops its reference on removal, the output thread
// its own last.
TEST_F(OutputThread, SendObserverIsCountedAndAnswersNoQuery) {
  OutThread out(&port_, timing_);
  auto* observer = new SendObserverThread(&out);
  LPVOID asked = observer;
  EXPECT_EQ(observer->QueryInterface(IID_IUsbBulkPortObserver.cfBytes(), &asked), E_FAIL);
  EXPECT_EQ(asked, nullptr);
  EXPECT_EQ(observer->Event(nullptr, USBBULKPORT_EVENT_DATA_RECEIVED, 0, 0), E_FAIL);
  EXPECT_EQ(observer->AddRef(), 2u);
  EXPECT_EQ(observer->Release(), 1u);
  EXPECT_EQ(observer->Release(), 0u);
}

// A batch the plug-in could not send is freed all the same (the leak
// checker of the sanitizer build sees one that is not), and the queue goes on.
TEST_F(OutputThread, FailedBatchIsFreedAndTheQueueGoesOn) {
  port_.doneResult = 0;
  OutThread out(&port_, timing_);
  EXPECT_TRUE(out.sendSysEx(Bytes(100, 0x05), true));
  ASSERT_EQ(port_.waitFor(1).size(), 1u);
  EXPECT_TRUE(out.sendSysEx(Bytes(50, 0x06), true));
  EXPECT_EQ(port_.waitFor(2).at(1).bytes, Bytes(50, 0x06));
}

// As the plug-in may: a send-done in flight while the observer is removed,
// whose own reference is dropped only after the output thread is gone.
class LingeringPort : public RecordingPort {
 public:
  HRESULT RegisterObserver(uint32_t mask, IUsbBulkPortObserver* observer) override {
    if (mask == 0) {
      observer->AddRef();
      observer->Event(this, USBBULKPORT_EVENT_SEND_DONE, 1, 0);
      lingering = observer;
    }
    return RecordingPort::RegisterObserver(mask, observer);
  }
  IUsbBulkPortObserver* lingering = nullptr;
};

TEST_F(OutputThread, SendObserverStopsWithItsOwnerWhileThePortStillHoldsIt) {
  LingeringPort port;
  std::make_unique<OutThread>(&port, timing_).reset();
  ASSERT_NE(port.lingering, nullptr);
  // Its thread, woken by that send-done, would tell the freed owner.
  EXPECT_FALSE(static_cast<SendObserverThread*>(port.lingering)->isRunning());
  EXPECT_EQ(port.lingering->Release(), 0u);
}

TEST_F(OutputThread, WithoutAPortNothingIsSent) {
  OutThread out(nullptr, timing_);
  EXPECT_FALSE(out.sendSysEx({0xF0, 0xF7}, false));
}

}  // namespace
}  // namespace updatertest
