// The mixer's firmware-update mode from the computer's side of the wire:
// entering drops it off the bus, the entry is answered after the first model
// name, a sector's status reflects the checksum of what arrived, and the
// area checksum is taken over what the flash holds.
#include <MakerConfig.h>
#include <PlatformClock/PlatformClock.h>
#include <gtest/gtest.h>
#include <sim/SimulatedMixer.h>

#include <mutex>
#include <vector>

namespace {

namespace clk = platform::clock;
using Bytes = std::vector<uint8_t>;
constexpr uint8_t M = model_config::kMakerMidiId;

Bytes request(Bytes payload) {
  Bytes message{0xF0, M, 0x30, 0x3E, 0x14, 0x00, 0x70};
  message.insert(message.end(), payload.begin(), payload.end());
  message.push_back(0xF7);
  return message;
}

// A bulk message as the protocol frames it: count over 00 70 and the payload.
Bytes bulk(const Bytes& payload) {
  Bytes counted{0x00, 0x70};
  counted.insert(counted.end(), payload.begin(), payload.end());
  Bytes message{0xF0, M, 0x00, 0x3E, uint8_t(counted.size() >> 7), uint8_t(counted.size() & 0x7F),
                0x14};
  message.insert(message.end(), counted.begin(), counted.end());
  uint8_t sum = 0;
  for (uint8_t byte : counted) sum = uint8_t(sum + byte);
  message.push_back(uint8_t(-sum) & 0x7F);
  message.push_back(0xF7);
  return message;
}

Bytes pack(const Bytes& data) {
  Bytes out;
  for (size_t at = 0; at < data.size(); at += 7) {
    uint8_t top = 0;
    for (size_t i = 0; i < 7; ++i) {
      const uint8_t byte = at + i < data.size() ? data[at + i] : 0;
      out.push_back(byte & 0x7F);
      top = uint8_t(top | ((byte >> 7) << (6 - i)));
    }
    out.push_back(top);
  }
  return out;
}

// One area of type MAIN, version V9.9, packet size 8, one 12-byte sector 5.
Bytes areaHeader() {
  Bytes header(84 + 16, 0);
  header[0] = uint8_t(header.size());
  header[4] = 12;
  const char type[] = "MAIN";
  std::copy(type, type + 4, header.begin() + 24);
  header[68] = 8;
  const char version[] = "V9.9";
  std::copy(version, version + 4, header.begin() + 72);
  header[80] = 1;
  header[84] = 5;
  header[84 + 8] = 12;
  return header;
}

class MixerUpdateMode : public testing::Test {
 protected:
  void SetUp() override {
    clk::useVirtualClock();
    mixer_ = sim::makeSimulatedMixer("QK20");
    mixer_->setBusDropHandler([this] { ++drops_; });
    mixer_->connect([this](std::span<const uint8_t> bytes) {
      std::lock_guard lock(mutex_);
      received_.insert(received_.end(), bytes.begin(), bytes.end());
      clk::notifyAll(changed_);
    });
  }
  void TearDown() override {
    mixer_.reset();
    clk::useRealClock();
  }
  void send(const Bytes& bytes) { mixer_->fromHost(bytes); }
  // Enters update mode and sends the area header, taking the answers.
  void enterWithAreaHeader() {
    send(request({0x0A, 0x01}));
    Bytes header{0x01};
    const Bytes packed = pack(areaHeader());
    header.insert(header.end(), packed.begin(), packed.end());
    send(bulk(header));
    take(14);
  }
  // Waits for the mixer's outbox to deliver count more bytes than taken.
  Bytes take(size_t count) {
    std::unique_lock lock(mutex_);
    clk::wait(lock, changed_, [&] { return received_.size() >= count; });
    return std::exchange(received_, {});
  }

  std::unique_ptr<sim::SimulatedMixer> mixer_;
  int drops_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  Bytes received_;
};

TEST_F(MixerUpdateMode, EntryDropsOffTheBusAndIsAnsweredAfterTheModelName) {
  send(request({0x0A, 0x01}));
  EXPECT_TRUE(mixer_->inUpdateMode());
  EXPECT_EQ(drops_, 1);
  send(request({0x01}));
  const Bytes answers = take(26 + 11);
  ASSERT_EQ(answers.size(), 37u);
  EXPECT_EQ(answers[7], 0x01);
  EXPECT_EQ(Bytes(answers.begin() + 9, answers.begin() + 13), (Bytes{'Q', 'K', '2', '0'}));
  EXPECT_EQ(Bytes(answers.begin() + 26, answers.end()),
            (Bytes{0xF0, M, 0x10, 0x3E, 0x14, 0x00, 0x70, 0x0A, 0x01, 0x00, 0xF7}));
}

TEST_F(MixerUpdateMode, SectorStatusReflectsTheChecksumOfWhatArrived) {
  enterWithAreaHeader();
  const Bytes data{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x80};
  uint8_t sum = 0;
  for (uint8_t byte : data) sum = uint8_t(sum + byte);
  const uint8_t good = uint8_t(-sum);
  for (const uint8_t told : {uint8_t(good + 1), good}) {
    SCOPED_TRACE(int(told));
    // Sector 5, 12 bytes, the checksum it is told.
    send(request({0x03, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x0C, uint8_t(told >> 7),
                  uint8_t(told & 0x7F)}));
    take(13);
    Bytes first{0x05, 0x00, 0x00, 0x01};
    Bytes second{0x05, 0x00, 0x00, 0x02};
    const Bytes one = pack(Bytes(data.begin(), data.begin() + 8));
    const Bytes two = pack(Bytes(data.begin() + 8, data.end()));
    first.insert(first.end(), one.begin(), one.end());
    second.insert(second.end(), two.begin(), two.end());
    send(bulk(first));
    send(bulk(second));
    const Bytes answers = take(15 + 15 + 20);
    const Bytes status(answers.end() - 20, answers.end());
    EXPECT_EQ(status[7], 0x04);
    EXPECT_EQ(status[8], told == good ? 0x00 : 0x01);
  }
  send(request({0x07, 0x00, 0x00, 0x05}));
  EXPECT_EQ(take(13)[8], 0x00);
  EXPECT_EQ(mixer_->flashSector("MAIN", 5), data);
  // The area checksum over the flash, then leaving takes on the version.
  send({0xF0, M, 0x10, 0x3E, 0x14, 0x00, 0x70, 0x08, uint8_t(good >> 7), uint8_t(good & 0x7F),
        0xF7});
  EXPECT_EQ(take(10)[8], 0x00);
  send(request({0x0A, 0x02}));
  EXPECT_FALSE(mixer_->inUpdateMode());
  EXPECT_EQ(drops_, 2);
  // The new version goes in the MAIN record's version field.
  EXPECT_NE(mixer_->firmwareVersion().find(std::string("MAIN\0\0\0\0V9.9\0\0\0\0", 16)),
            std::string::npos);
}

// The mixer's own fault switches hold in update mode as in the parameter mode.
TEST_F(MixerUpdateMode, MakerIdAndChecksumFaultsActHereToo) {
  mixer_->setFaults({.makerId = 0x43, .badChecksum = true});
  enterWithAreaHeader();
  send(request({0x01}));
  const Bytes answers = take(26 + 11);
  ASSERT_EQ(answers.size(), 37u);
  EXPECT_EQ(answers[1], 0x43);
  EXPECT_EQ(answers[26 + 1], 0x43);
  // Sector 5's setting, then its first packet: a bulk answer, checksum one off.
  send(request({0x03, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00}));
  take(13);
  Bytes packet{0x05, 0x00, 0x00, 0x01};
  const Bytes packed = pack(Bytes(8, 1));
  packet.insert(packet.end(), packed.begin(), packed.end());
  send(bulk(packet));
  const Bytes bulkAnswer = take(16);
  ASSERT_EQ(bulkAnswer.size(), 16u);
  EXPECT_EQ(bulkAnswer[1], 0x43);
  uint8_t sum = 0;
  for (size_t at = 7; at < bulkAnswer.size() - 2; ++at) sum = uint8_t(sum + bulkAnswer[at]);
  EXPECT_EQ(bulkAnswer[bulkAnswer.size() - 2], uint8_t((uint8_t(-sum) + 1) & 0x7F));
}

// A sector setting no flash sector could hold is refused, not taken as an
// allocation; the mixer answers on.
TEST_F(MixerUpdateMode, SectorSettingBeyondAnyFlashSectorIsRefused) {
  enterWithAreaHeader();
  send(request({0x03, 0x00, 0x00, 0x05, 0x0F, 0x7F, 0x7F, 0x7F, 0x7F, 0x00, 0x00}));
  send(request({0x01}));
  const Bytes answers = take(26);
  ASSERT_GE(answers.size(), 8u);
  EXPECT_EQ(answers[7], 0x01);
}

// Another sender's message inside one of the computer's messages is seen.
TEST_F(MixerUpdateMode, CountsInterleavedSenders) {
  const Bytes message = request({0x01});
  send(Bytes(message.begin(), message.begin() + 4));
  send({0xF0, M, 0x10, 0x3E, 0x14, 0x00, 0x04, 0x01, 0xF7});
  send(Bytes(message.begin() + 4, message.end()));
  EXPECT_EQ(mixer_->interleavedMessages(), 1u);
  send(message);
  EXPECT_EQ(mixer_->interleavedMessages(), 1u);
}

}  // namespace
