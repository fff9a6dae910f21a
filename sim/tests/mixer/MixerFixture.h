#pragma once
// A fresh QK20 on virtual time, with what it sends to the computer recorded.

#include <MakerConfig.h>
#include <PlatformClock/PlatformClock.h>
#include <gtest/gtest.h>
#include <sim/SimulatedMixer.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace mixertest {

using Bytes = std::vector<uint8_t>;

inline constexpr uint8_t M = model_config::kMakerMidiId;
inline constexpr uint64_t kMs = 1'000'000;

// One delivery and the virtual time it arrived at.
struct Delivery {
  Bytes bytes;
  uint64_t time;
};

class DeliveryRecorder {
 public:
  sim::MidiDeviceSide::ToHost function() {
    return [this](std::span<const uint8_t> bytes) {
      std::lock_guard lock(mutex_);
      deliveries_.push_back({Bytes(bytes.begin(), bytes.end()), platform::clock::nowNanos()});
    };
  }
  std::vector<Delivery> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(deliveries_, {});
  }
  Bytes takeBytes() {
    Bytes joined;
    for (const Delivery& delivery : take()) {
      joined.insert(joined.end(), delivery.bytes.begin(), delivery.bytes.end());
    }
    return joined;
  }

 private:
  std::mutex mutex_;
  std::vector<Delivery> deliveries_;
};

class MixerFixture : public testing::Test {
 protected:
  void SetUp() override {
    platform::clock::useVirtualClock();
    mixer = sim::makeSimulatedMixer("QK20");
    ASSERT_NE(mixer, nullptr);
    mixer->connect(recorder.function());
  }
  void TearDown() override {
    mixer.reset();
    platform::clock::useRealClock();
  }

  // As the computer sends: pieces of at most 256 bytes.
  void send(const Bytes& bytes, size_t piece = 256) {
    for (size_t start = 0; start < bytes.size(); start += piece) {
      const size_t length = std::min(piece, bytes.size() - start);
      mixer->fromHost(std::span(bytes).subspan(start, length));
    }
  }
  // Lets the mixer's thread deliver what is due now.
  void settle() { platform::clock::advance(0); }
  Bytes exchange(const Bytes& request) {
    send(request);
    settle();
    return recorder.takeBytes();
  }

  DeliveryRecorder recorder;
  std::unique_ptr<sim::SimulatedMixer> mixer;
};

// Messages of the computer, spelled out.
inline Bytes getPrm(uint8_t idHigh, uint8_t idLow) {
  return {0xF0, M, 0x30, 0x3E, 0x14, 0x01, 0x01, 0x00, idHigh, idLow, 0x00, 0x00, 0x00, 0xF7};
}
inline const Bytes kGetVersion = {0xF0, M, 0x30, 0x3E, 0x14, 0x00, 0x70, 0x02, 0xF7};
inline const Bytes kGetModelId = {0xF0, M, 0x30, 0x3E, 0x14, 0x00, 0x05, 0xF7};
inline const Bytes kActiveSense = {0xF0, M, 0x10, 0x3E, 0x14, 0x00, 0x04, 0x02, 0xF7};
inline const Bytes kMeterStart = {0xF0, M, 0x30, 0x3E, 0x14, 0x02, 0x03, 0x32, 0x7F, 0xF7};
inline const Bytes kMeterStop = {0xF0, M, 0x30, 0x3E, 0x14, 0x02, 0x03, 0x32, 0x00, 0xF7};
inline const Bytes kRequestScene = {0xF0, M,    0x20, 0x3E, 0x14, 0x01, 0x01,
                                    0x00, 0x00, 0x00, 0x00, 0x01, 0xF7};
inline const Bytes kRequestAllData = {0xF0, M,    0x20, 0x3E, 0x14, 0x01, 0x01,
                                      0x00, 0x00, 0x00, 0x00, 0x03, 0xF7};
inline const Bytes kRequestChunk2 = {0xF0, M,    0x20, 0x3E, 0x14, 0x01, 0x01,
                                     0x00, 0x00, 0x00, 0x00, 0x02, 0xF7};

// Eight chunk bytes with top bits in places 2, 3 and 6, and their two packed
// groups (the second holds the eighth byte, then padding).
inline const Bytes kPackedChunk = {0x12, 0x34, 0x00, 0x7F, 0x00, 0x7F, 0x01, 0x19,
                                   0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// The bulk dump of those bytes as chunk 2, form 01: count 2 + 5 + 16 = 23;
// checksum -(01 + 01 + 02 + 0x15F) & 7F = 1D.
inline Bytes chunk2Dump() {
  Bytes bytes = {0xF0, M, 0x00, 0x3E, 0x00, 0x17, 0x14, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02};
  bytes.insert(bytes.end(), kPackedChunk.begin(), kPackedChunk.end());
  bytes.insert(bytes.end(), {0x1D, 0xF7});
  return bytes;
}

}  // namespace mixertest
