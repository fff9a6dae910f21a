// Meters stream every 50 ms while the computer asks for them and its active
// sense keeps arriving, and stop 2.5 s after the last active sense. A fresh
// mixer's meters are silent; a meter source can be set to a level or a
// moving test signal; a reboot through the update mode ends the stream until
// the computer asks again.

#include <sim/MeterSignal.h>

#include <algorithm>
#include <vector>

#include "MixerFixture.h"

namespace mixertest {
namespace {

constexpr uint64_t kSecond = 1000 * kMs;

// Gives every meter its own level and decibel value, so a value that is missing or in the wrong
// place changes the expected message.
class MixerMeters : public MixerFixture {
 protected:
  void SetUp() override {
    // The base creates the mixer and switches to virtual time, both of which the lines below need.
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
      // Meter 1 has level 200, which is 1 * 128 + 72 and goes out as 01 48.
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
      // Negative values are sent as 14-bit two's complement: meter 1 has -100, which becomes 16284
      // and goes out as 7F 1C.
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
  // Both messages of one tick share a delivery, levels first.
  Bytes both = expectedLevels();
  const Bytes db = expectedDb();
  both.insert(both.end(), db.begin(), db.end());
  EXPECT_EQ(first[0].bytes, both);
  EXPECT_EQ(ms(first[0]), 50u);
  platform::clock::advance(100 * kMs);
  const std::vector<Delivery> next = recorder.take();
  // One advance across two ticks still gives two deliveries, each stamped with its own time.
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
  // Active sense came at 0, 1000 and 2000 ms, so the stream runs out at 4500 ms and the tick at
  // that moment is no longer sent. Ticks from 50 to 4450 ms make 89 deliveries.
  std::vector<Delivery> deliveries = recorder.take();
  ASSERT_FALSE(deliveries.empty());
  EXPECT_EQ(ms(deliveries.front()), 50u);
  EXPECT_EQ(ms(deliveries.back()), 4450u);
  EXPECT_EQ(deliveries.size(), 4450u / 50u);

  // The clock now stands at 8000 ms. No new start request is sent: the earlier one outlasts the
  // pause, and active sense alone resumes the stream with the tick at 8050 ms.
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
  // The ticks at 50 and 100 ms; one that falls exactly on the end of an advance is included.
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

// The decibel values of the last decibel message among the deliveries.
std::vector<int> lastDb(const std::vector<Delivery>& deliveries) {
  const Bytes header = {0xF0, M, 0x10, 0x3E, 0x14, 0x02, 0x03};
  std::vector<int> values;
  for (const Delivery& delivery : deliveries) {
    const Bytes& bytes = delivery.bytes;
    // The decibel message follows a level message in the same delivery, so its header is searched
    // for at every offset. The bound leaves at least one byte after the header.
    for (size_t at = 0; at + header.size() < bytes.size(); ++at) {
      if (!std::equal(header.begin(), header.end(), bytes.begin() + long(at))) continue;
      // A later message replaces the values of an earlier one, so only the newest reading is
      // returned.
      values.clear();
      for (size_t i = at + header.size(); i + 1 < bytes.size() && bytes[i] != 0xF7; i += 2) {
        const int v = (bytes[i] << 7) | bytes[i + 1];
        // Restores the sign of a 14-bit value: 7F 1C is 16284, at least 8192, and gives 16284 -
        // 16384 = -100.
        values.push_back(v >= 0x2000 ? v - 0x4000 : v);
      }
    }
  }
  return values;
}

class MixerMeterSources : public MixerFixture {
 protected:
  // Sends one active sense, lets the time pass and returns the last decibel reading, emptying the
  // recorder. Each call renews the 2.5 s limit, so a single call should stay below it to see a
  // running stream at its end.
  std::vector<int> streamFor(uint64_t nanos) {
    send(kActiveSense);
    platform::clock::advance(nanos);
    return lastDb(recorder.take());
  }
};

TEST_F(MixerMeterSources, AFreshMixerIsSilentAndASourceTakesItsLevelAlone) {
  send(kMeterStart);
  const std::vector<int> fresh = streamFor(100 * kMs);
  ASSERT_EQ(fresh.size(), mixer->profile().meterCount);
  EXPECT_TRUE(std::all_of(fresh.begin(), fresh.end(),
                          [](int db) { return db == sim::MeterSignal::kSilentDb; }));

  EXPECT_TRUE(mixer->setMeterSource("meter_pc_in", {.db = -123}));
  const std::vector<int> set = streamFor(100 * kMs);
  ASSERT_EQ(set.size(), mixer->profile().meterCount);
  for (size_t i = 0; i < set.size(); ++i) {
    // Sixteen values, 4 to 19, belong to this source; those on either side must stay silent, which
    // catches a range that is off by one.
    const bool pcIn = i >= 4 && i < 20;  // the source's values
    EXPECT_EQ(set[i], pcIn ? -123 : sim::MeterSignal::kSilentDb) << i;
  }
}

TEST_F(MixerMeterSources, AnUnknownSourceChangesNothing) {
  // The name has to match in full: without its "meter_" prefix it is refused, as is an empty one.
  EXPECT_FALSE(mixer->setMeterSource("pc_in", {.db = 0}));
  EXPECT_FALSE(mixer->setMeterSource("", {.db = 0}));
  send(kMeterStart);
  const std::vector<int> values = streamFor(100 * kMs);
  EXPECT_TRUE(std::all_of(values.begin(), values.end(),
                          [](int db) { return db == sim::MeterSignal::kSilentDb; }));
}

TEST_F(MixerMeterSources, TheTestSignalMovesWithinTheMeterRange) {
  ASSERT_TRUE(mixer->setMeterSource("meter_mic_input", {.moving = true}));
  send(kMeterStart);
  std::vector<int> seen;
  // Eight steps of 400 ms cover 3.2 s, longer than one active sense lasts; the stream survives
  // because streamFor() sends a new one in each step.
  for (int step = 0; step < 8; ++step) {
    const std::vector<int> values = streamFor(400 * kMs);
    ASSERT_GE(values.size(), 2u);
    seen.push_back(values[0]);
    EXPECT_NE(values[0], values[1]) << "neighbouring values are staggered";
    EXPECT_EQ(values[2], sim::MeterSignal::kSilentDb) << "another source stays silent";
  }
  for (int db : seen) {
    EXPECT_GE(db, sim::MeterSignal::kSilentDb);
    EXPECT_LE(db, 0);
  }
  // Staying within the range would also hold for a constant value, so the readings must differ by
  // more than 300 as well.
  EXPECT_GT(
      *std::max_element(seen.begin(), seen.end()) - *std::min_element(seen.begin(), seen.end()),
      300);
}

TEST_F(MixerMeterSources, MetersComeBackAfterARebootThroughTheUpdateMode) {
  mixer->setBusDropHandler([] {});
  send(kMeterStart);
  EXPECT_FALSE(streamFor(100 * kMs).empty());
  const Bytes enter = {0xF0, M, 0x30, 0x3E, 0x14, 0x00, 0x70, 0x0A, 0x01, 0xF7};
  const Bytes leave = {0xF0, M, 0x30, 0x3E, 0x14, 0x00, 0x70, 0x0A, 0x02, 0xF7};
  send(enter);
  ASSERT_TRUE(mixer->inUpdateMode());
  send(leave);
  ASSERT_FALSE(mixer->inUpdateMode());
  // Discards what was sent up to the reboot, so the check below sees only new deliveries.
  recorder.take();
  // The rebooted mixer waits to be asked, as a fresh one does.
  EXPECT_TRUE(streamFor(500 * kMs).empty());
  // Active sense was already arriving, so it is this request that brings the stream back.
  send(kMeterStart);
  EXPECT_EQ(streamFor(100 * kMs).size(), mixer->profile().meterCount);
}

}  // namespace
}  // namespace mixertest
