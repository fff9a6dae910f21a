/*
 * Checks how CFUUID objects convert to and from text and bytes, how constant UUIDs are shared, and
 * what random ones look like. The tests build an object, usually through fromString, and flatten
 * it with bytesOf so that its bytes can be compared by value. Two kinds of sameness are kept
 * apart: CFEqual compares contents, while comparing the references themselves shows whether two
 * callers hold one object.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "CFTestSupport.h"

namespace {

using Bytes = std::array<UInt8, 16>;

// Copies the struct's sixteen separate byte fields into an array, which brings the == that the
// expectations use and the < that std::set needs.
Bytes bytesOf(CFUUIDRef uuid) {
  const CFUUIDBytes raw = CFUUIDGetUUIDBytes(uuid);
  Bytes bytes;
  std::memcpy(bytes.data(), &raw, sizeof raw);
  return bytes;
}

Owned<CFUUIDRef> fromString(const char* text) {
  // The temporary string lives until the end of this full expression, so it outlasts the create
  // call that reads it.
  return Owned<CFUUIDRef>(CFUUIDCreateFromString(kCFAllocatorDefault, makeString(text).get()));
}

TEST(CFUUID_Text, RoundTripsThroughBytesInTextOrder) {
  const struct {
    const char* text;
    const char* canonical;
    Bytes bytes;
  } cases[] = {
      {"00112233-4455-6677-8899-AABBCCDDEEFF",
       "00112233-4455-6677-8899-AABBCCDDEEFF",
       {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE,
        0xFF}},
      {"c5a5b1f2-0e3d-4f6a-9b8c-7d6e5f4a3b2c",
       "C5A5B1F2-0E3D-4F6A-9B8C-7D6E5F4A3B2C",
       {0xC5, 0xA5, 0xB1, 0xF2, 0x0E, 0x3D, 0x4F, 0x6A, 0x9B, 0x8C, 0x7D, 0x6E, 0x5F, 0x4A, 0x3B,
        0x2C}},
      {"00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000", {}},
  };
  // The second case goes in as lower case and must come out as upper case; the empty braces of the
  // third give sixteen zero bytes.
  for (const auto& c : cases) {
    Owned<CFUUIDRef> uuid = fromString(c.text);
    ASSERT_NE(uuid, nullptr) << c.text;
    EXPECT_EQ(bytesOf(uuid.get()), c.bytes) << c.text;
    Owned<CFStringRef> text(CFUUIDCreateString(kCFAllocatorDefault, uuid.get()));
    EXPECT_EQ(utf8(text.get()), c.canonical);
    EXPECT_EQ(description(uuid.get()), c.canonical);

    CFUUIDBytes raw;
    std::memcpy(&raw, c.bytes.data(), sizeof raw);
    Owned<CFUUIDRef> fromBytes(CFUUIDCreateFromUUIDBytes(kCFAllocatorDefault, raw));
    EXPECT_TRUE(CFEqual(fromBytes.get(), uuid.get()));
    // Equal objects must hash alike, or a CFDictionary keyed by UUID could miss an entry.
    EXPECT_EQ(CFHash(fromBytes.get()), CFHash(uuid.get()));
  }
}

TEST(CFUUID_Text, RejectsMalformedStrings) {
  const char* cases[] = {
      "",
      "00112233-4455-6677-8899-AABBCCDDEEF",    // one digit short
      "00112233-4455-6677-8899-AABBCCDDEEFF0",  // one digit long
      "0011223-34455-6677-8899-AABBCCDDEEFF",   // hyphen misplaced
      "00112233+4455-6677-8899-AABBCCDDEEFF",
      "0011223G-4455-6677-8899-AABBCCDDEEFF",
      "{00112233-4455-6677-8899-AABBCCDDEEFF}",
      "001122334455667788990AABBCCDDEEFF0000",
      "00112233-4455-6677-8899--ABBCCDDEEFF",
      " 0112233-4455-6677-8899-AABBCCDDEEFF",
  };
  for (const char* text : cases) EXPECT_EQ(fromString(text), nullptr) << text;
  EXPECT_EQ(CFUUIDCreateFromString(kCFAllocatorDefault, nullptr), nullptr);
}

TEST(CFUUID_Constant, SameBytesGiveTheSameObjectAcrossThreads) {
  auto constant = [] {
    return CFUUIDGetConstantUUIDWithBytes(kCFAllocatorDefault, 0x6A, 0x1F, 0x42, 0x07, 0x33, 0x9C,
                                          0x4D, 0x11, 0x80, 0x2E, 0x55, 0x01, 0x9A, 0xBC, 0xDE,
                                          0xF0);
  };
  // Sized before the threads start, so the vector never reallocates and each thread writes only
  // its own slot without a lock.
  std::vector<CFUUIDRef> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = constant(); });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(std::set<CFUUIDRef>(seen.begin(), seen.end()).size(), 1u);
  CFUUIDRef uuid = constant();
  CFRelease(uuid);
  // Reads the object after the release above: a constant UUID has to outlive a caller's CFRelease.
  EXPECT_EQ(bytesOf(uuid)[0], 0x6A);

  // Differs from the constant only in its last byte, 0xF1 against 0xF0.
  CFUUIDRef other =
      CFUUIDGetConstantUUIDWithBytes(kCFAllocatorDefault, 0x6A, 0x1F, 0x42, 0x07, 0x33, 0x9C, 0x4D,
                                     0x11, 0x80, 0x2E, 0x55, 0x01, 0x9A, 0xBC, 0xDE, 0xF1);
  EXPECT_NE(other, uuid);
  Owned<CFUUIDRef> created(CFUUIDCreateWithBytes(kCFAllocatorDefault, 0x6A, 0x1F, 0x42, 0x07, 0x33,
                                                 0x9C, 0x4D, 0x11, 0x80, 0x2E, 0x55, 0x01, 0x9A,
                                                 0xBC, 0xDE, 0xF0));
  EXPECT_NE(created.get(), uuid);
  EXPECT_TRUE(CFEqual(created.get(), uuid));
}

TEST(CFUUID_Random, IsVersionFourAndUnique) {
  std::set<Bytes> seen;
  for (int i = 0; i < 64; ++i) {
    Owned<CFUUIDRef> uuid(CFUUIDCreate(kCFAllocatorDefault));
    const Bytes bytes = bytesOf(uuid.get());
    // The high half of byte 6 is the version, so the byte lies in 0x40 to 0x4F; the top two bits
    // of byte 8 are the variant, binary 10, so 0x80 to 0xBF.
    EXPECT_EQ(bytes[6] >> 4, 4);
    EXPECT_EQ(bytes[8] >> 6, 2);
    seen.insert(bytes);
    EXPECT_EQ(CFGetTypeID(uuid.get()), CFUUIDGetTypeID());
  }
  // The set drops duplicates, so a single repeat would leave 63.
  EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
