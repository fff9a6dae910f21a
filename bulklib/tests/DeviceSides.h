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
      : m_inner(std::move(inner)) {}

  void connect(ToHost toHost) override {
    {
      std::lock_guard lock(m_lock);
      m_toHost = toHost;
    }
    if (!m_inner) return;
    if (!toHost) {
      m_inner->connect({});
      return;
    }
    // The log outlives this side, should the inner one call late.
    m_inner->connect([toHost, sent = m_sent](std::span<const uint8_t> bytes) {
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
      std::lock_guard lock(m_lock);
      m_pieces.emplace_back(bytes.begin(), bytes.end());
    }
    if (m_inner) m_inner->fromHost(bytes);
  }
  std::vector<Bytes> pieces() {
    std::lock_guard lock(m_lock);
    return m_pieces;
  }
  Bytes joined() {
    Bytes all;
    for (const Bytes& piece : pieces()) all.insert(all.end(), piece.begin(), piece.end());
    return all;
  }
  // What the inner side sent to the computer, delivery by delivery.
  std::vector<Delivery> sent() {
    std::lock_guard lock(m_sent->lock);
    return m_sent->deliveries;
  }
  // Sends bytes to the computer as one delivery; false when not connected.
  bool answer(const Bytes& bytes) {
    ToHost toHost;
    {
      std::lock_guard lock(m_lock);
      toHost = m_toHost;
    }
    if (!toHost) return false;
    toHost(bytes);
    return true;
  }

 private:
  std::shared_ptr<sim::MidiDeviceSide> m_inner;
  std::mutex m_lock;
  ToHost m_toHost;
  std::vector<Bytes> m_pieces;
  struct SentLog {
    std::mutex lock;
    std::vector<Delivery> deliveries;
  };
  std::shared_ptr<SentLog> m_sent = std::make_shared<SentLog>();
};

// Every piece after the first `free` ones waits in fromHost until released.
class GatedSide : public sim::MidiDeviceSide {
 public:
  explicit GatedSide(size_t free) : m_released(free) {}

  void connect(ToHost) override {}
  void fromHost(std::span<const uint8_t> bytes) override {
    std::unique_lock lock(m_lock);
    m_pieces.emplace_back(bytes.begin(), bytes.end());
    const size_t mine = m_pieces.size();
    platform::clock::notifyAll(m_changed);
    platform::clock::wait(lock, m_changed, [&] { return mine <= m_released; });
  }
  // Waits until `count` pieces have arrived.
  void waitForPieces(size_t count) {
    std::unique_lock lock(m_lock);
    platform::clock::wait(lock, m_changed, [&] { return m_pieces.size() >= count; });
  }
  void release(size_t count) {
    std::lock_guard lock(m_lock);
    m_released += count;
    platform::clock::notifyAll(m_changed);
  }
  std::vector<Bytes> pieces() {
    std::lock_guard lock(m_lock);
    return m_pieces;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  size_t m_released;
  std::vector<Bytes> m_pieces;
};

}  // namespace bulktest
