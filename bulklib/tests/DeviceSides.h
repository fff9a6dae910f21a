#pragma once
// Device ends of simulated MIDI ports for the tests: one that records what
// the computer sends and passes it on (to a simulated mixer, say), and what
// that sends back, and one that holds each send until the test lets it go.

#include <PlatformClock/PlatformClock.h>
#include <sim/MidiDeviceSide.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace bulktest {

using Bytes = std::vector<uint8_t>;

// One delivery to the computer and the virtual time it was made at.
struct Delivery {
  uint64_t nanos;
  Bytes bytes;
};

class RecordingSide : public sim::MidiDeviceSide {
 public:
  explicit RecordingSide(std::shared_ptr<sim::MidiDeviceSide> inner = nullptr)
      : inner_(std::move(inner)) {}

  void connect(ToHost toHost) override {
    {
      std::lock_guard lock(lock_);
      toHost_ = toHost;
    }
    if (!inner_) return;
    if (!toHost) {
      inner_->connect({});
      return;
    }
    // The log outlives this side, should the inner one call late.
    inner_->connect([toHost, sent = sent_](std::span<const uint8_t> bytes) {
      {
        std::lock_guard lock(sent->lock);
        sent->deliveries.push_back(
            {platform::clock::nowNanos(), Bytes(bytes.begin(), bytes.end())});
      }
      toHost(bytes);
    });
  }
  void fromHost(std::span<const uint8_t> bytes) override {
    {
      std::lock_guard lock(lock_);
      pieces_.emplace_back(bytes.begin(), bytes.end());
    }
    if (inner_) inner_->fromHost(bytes);
  }
  std::vector<Bytes> pieces() {
    std::lock_guard lock(lock_);
    return pieces_;
  }
  Bytes joined() {
    Bytes all;
    for (const Bytes& piece : pieces()) all.insert(all.end(), piece.begin(), piece.end());
    return all;
  }
  // What the inner side sent to the computer, delivery by delivery.
  std::vector<Delivery> sent() {
    std::lock_guard lock(sent_->lock);
    return sent_->deliveries;
  }
  // Sends bytes to the computer as one delivery; false when not connected.
  bool answer(const Bytes& bytes) {
    ToHost toHost;
    {
      std::lock_guard lock(lock_);
      toHost = toHost_;
    }
    if (!toHost) return false;
    toHost(bytes);
    return true;
  }

 private:
  std::shared_ptr<sim::MidiDeviceSide> inner_;
  std::mutex lock_;
  ToHost toHost_;
  std::vector<Bytes> pieces_;
  struct SentLog {
    std::mutex lock;
    std::vector<Delivery> deliveries;
  };
  std::shared_ptr<SentLog> sent_ = std::make_shared<SentLog>();
};

// Every piece after the first `free` ones waits in fromHost until released.
class GatedSide : public sim::MidiDeviceSide {
 public:
  explicit GatedSide(size_t free) : released_(free) {}

  void connect(ToHost) override {}
  void fromHost(std::span<const uint8_t> bytes) override {
    std::unique_lock lock(lock_);
    pieces_.emplace_back(bytes.begin(), bytes.end());
    const size_t mine = pieces_.size();
    platform::clock::notifyAll(changed_);
    platform::clock::wait(lock, changed_, [&] { return mine <= released_; });
  }
  // Waits until `count` pieces have arrived.
  void waitForPieces(size_t count) {
    std::unique_lock lock(lock_);
    platform::clock::wait(lock, changed_, [&] { return pieces_.size() >= count; });
  }
  void release(size_t count) {
    std::lock_guard lock(lock_);
    released_ += count;
    platform::clock::notifyAll(changed_);
  }
  std::vector<Bytes> pieces() {
    std::lock_guard lock(lock_);
    return pieces_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  size_t released_;
  std::vector<Bytes> pieces_;
};

}  // namespace bulktest
