// The firmware updater keeps its own copy of the 7-bit numbers, the packing
// and the checksum; both copies are held to the same worked examples.

#include <ModelProtocol/SysExEncoding.h>
#include <SysExFunctions.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/CodecExamples.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Both namespaces define a convertTo7bit, so the leading :: is what selects the updater's copy.
// Each result is compared with the worked example, not with the other copy, so a shared mistake
// still shows.
TEST(SharedEncodingExamples, Packing) {
  for (const auto& example : protocoltest::kPackExamples) {
    SCOPED_TRACE(example.name);
    uint8_t* out = nullptr;
    uint32_t length = 0;
    // Malloc is requested here so that std::free is the matching release. The bytes are copied
    // into a vector for the comparison before that happens.
    ASSERT_TRUE(mixer_protocol::convertTo7bit(example.input.data(), uint32_t(example.input.size()),
                                              out, length, mixer_protocol::Allocator::Malloc));
    EXPECT_EQ(Bytes(out, out + length), example.packed) << "mixer protocol";
    std::free(out);

    Bytes updater;
    ASSERT_TRUE(::convertTo7bit(example.input.data(), int(example.input.size()), updater));
    EXPECT_EQ(updater, example.packed) << "firmware updater";
  }
}

TEST(SharedEncodingExamples, Numbers) {
  for (const auto& example : protocoltest::kNumberExamples) {
    SCOPED_TRACE(example.value);
    Bytes mixer;
    Bytes updater;
    // Three groups mark a 16-bit example, since two 7-bit groups hold only 14 bits. Any other
    // count takes the 32-bit path.
    if (example.groups == 3) {
      mixer_protocol::translateUint16(uint16_t(example.value), mixer);
      ::translateUint16(updater, uint16_t(example.value));
    } else {
      mixer_protocol::translateUint32(example.value, mixer);
      ::translateUint32(updater, example.value);
    }
    EXPECT_EQ(mixer, example.bytes) << "mixer protocol";
    EXPECT_EQ(updater, example.bytes) << "firmware updater";

    // Each decoder gets its own pointer and byte count, so whatever the first call does to them
    // cannot change what the second one reads.
    const uint8_t* position = example.bytes.data();
    int remaining = int(example.bytes.size());
    const uint8_t* cursor = example.bytes.data();
    int left = int(example.bytes.size());
    if (example.groups == 3) {
      uint16_t fromMixer = 0;
      uint16_t fromUpdater = 0;
      ASSERT_TRUE(mixer_protocol::getUint16(position, remaining, fromMixer));
      ASSERT_TRUE(::getUint16(&cursor, &left, &fromUpdater));
      EXPECT_EQ(fromMixer, example.value);
      EXPECT_EQ(fromUpdater, example.value);
    } else {
      uint32_t fromMixer = 0;
      uint32_t fromUpdater = 0;
      ASSERT_TRUE(mixer_protocol::getUint32(position, remaining, fromMixer));
      ASSERT_TRUE(::getUint32(&cursor, &left, &fromUpdater));
      EXPECT_EQ(fromMixer, example.value);
      EXPECT_EQ(fromUpdater, example.value);
    }
  }
}

TEST(SharedEncodingExamples, Checksum) {
  for (const auto& example : protocoltest::kChecksumExamples) {
    SCOPED_TRACE(testing::PrintToString(example.bytes));
    const uint8_t* begin = example.bytes.data();
    // The mixer's range is half-open, so an empty example is valid here and is checked too.
    EXPECT_EQ(mixer_protocol::calcCheckSum(begin, begin + example.bytes.size()), example.checksum)
        << "mixer protocol";
    // The updater's range is inclusive; it has no empty one.
    if (!example.bytes.empty()) {
      // For three bytes the updater gets 0 and 2, where the mixer gets begin and begin + 3. An
      // empty example would give a last index of -1.
      EXPECT_EQ(::calcCheckSum(example.bytes, 0, int(example.bytes.size()) - 1), example.checksum)
          << "firmware updater";
    }
  }
}

}  // namespace
