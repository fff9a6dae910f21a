// Meters stream every 50 ms while the computer asks for them and its active
// sense keeps arriving, and stop 2.5 s after the last active sense.

#include "MixerFixture.h"

namespace mixertest {
namespace {

constexpr uint64_t kSecond = 1000 * kMs;

class MixerMeters : public MixerFixture {
 protected:
  void SetUp() override {
    MixerFixture::SetUp();
    const uint16_t count = mixer->profile().meterCount;
    std::vector<uint16_t> levels;
    std::vector<int16_t> db;
    for (uint16_t i = 0; i < count; ++i) {
      levels.push_back(uint16_t(i * 200));
      db.push_back(int16_t(-int(i) * 100));
    }
    mixer->setMeterValues(levels, db);
    start_ = platform::clock::nowNanos();
  }

  // Meter messages, hand-built: hi and lo groups of each 14-bit value.
  Bytes expectedLevels() const {
    Bytes m = {0xF0, M, 0x10, 0x3E, 0x14, 0x02, 0x02};
    for (uint16_t i = 0; i < mixer->profile().meterCount; ++i) {
      const uint16_t v = uint16_t(i * 200) & 0x3FFF;
      m.push_back(uint8_t(v >> 7));
      m.push_back(uint8_t(v & 0x7F));
    }
    m.push_back(0xF7);
    return m;
  }
  Bytes expectedDb() const {
    Bytes m = {0xF0, M, 0x10, 0x3E, 0x14, 0x02, 0x03};
    for (uint16_t i = 0; i < mixer->profile().meterCount; ++i) {
      const uint16_t v = uint16_t(-int(i) * 100) & 0x3FFF;
      m.push_back(uint8_t(v >> 7));
      m.push_back(uint8_t(v & 0x7F));
    }
    m.push_back(0xF7);
    return m;
  }
  // Virtual milliseconds since the test began.
  uint64_t ms(const Delivery& delivery) const { return (delivery.time - start_) / kMs; }

  uint64_t start_ = 0;
};

TEST_F(MixerMeters, LevelAndDbMessagesFollowEvery50Ms) {
  send(kMeterStart);
  send(kActiveSense);
  platform::clock::advance(49 * kMs);
  EXPECT_TRUE(recorder.take().empty());
  platform::clock::advance(1 * kMs);
  const std::vector<Delivery> first = recorder.take();
  ASSERT_EQ(first.size(), 1u);
  Bytes both = expectedLevels();
  const Bytes db = expectedDb();
  both.insert(both.end(), db.begin(), db.end());
  EXPECT_EQ(first[0].bytes, both);
  EXPECT_EQ(ms(first[0]), 50u);
  platform::clock::advance(100 * kMs);
  const std::vector<Delivery> next = recorder.take();
  ASSERT_EQ(next.size(), 2u);
  EXPECT_EQ(ms(next[0]), 100u);
  EXPECT_EQ(ms(next[1]), 150u);
}

TEST_F(MixerMeters, StopWhenActiveSenseStopsAndComeBackWithIt) {
  send(kMeterStart);
  for (int second = 0; second < 3; ++second) {
    send(kActiveSense);
    platform::clock::advance(kSecond);
  }
  // The last active sense came at 2000 ms: the last tick before 4500 ms.
  platform::clock::advance(5 * kSecond);
  std::vector<Delivery> deliveries = recorder.take();
  ASSERT_FALSE(deliveries.empty());
  EXPECT_EQ(ms(deliveries.front()), 50u);
  EXPECT_EQ(ms(deliveries.back()), 4450u);
  EXPECT_EQ(deliveries.size(), 4450u / 50u);

  send(kActiveSense);
  platform::clock::advance(50 * kMs);
  deliveries = recorder.take();
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(ms(deliveries[0]), 8050u);
}

TEST_F(MixerMeters, MeterStopEndsThemThoughActiveSenseGoesOn) {
  send(kMeterStart);
  send(kActiveSense);
  platform::clock::advance(100 * kMs);
  EXPECT_EQ(recorder.take().size(), 2u);
  send(kMeterStop);
  send(kActiveSense);
  platform::clock::advance(kSecond);
  EXPECT_TRUE(recorder.take().empty());
}

TEST_F(MixerMeters, ActiveSenseAloneStartsNoMeters) {
  send(kActiveSense);
  platform::clock::advance(kSecond);
  EXPECT_TRUE(recorder.take().empty());
}

}  // namespace
}  // namespace mixertest
