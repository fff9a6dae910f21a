/*
 * Checks how udfwriter turns a JSON description into update-file bytes. The first test only asks
 * parse for a verdict on small descriptions; the second carries a parsed description on into write
 * and looks at the resulting bytes; the last calls sectorChecksum directly with data whose sum is
 * easy to follow by hand.
 */
#include <gtest/gtest.h>

#include "UpdateFileWriter.h"

namespace {

struct DescriptionCase {
  const char* json;
  bool accepted;
};

TEST(UpdateFileWriter, DescriptionsThatCannotBeWrittenAreRefused) {
  const DescriptionCase cases[] = {
      {R"({"areas": []})", true},
      {R"({"areas": [{"sectors": [{"hex": "00ff"}]}]})", true},
      {R"({"areas": [{"sectors": [{"hex": "80 01 ff"}]}]})", true},
      {R"({"areas": [{"sectors": [{"hex": "0g"}]}]})", false},
      {R"({"areas": [{"sectors": [{"hex": "012"}]}]})", false},
      {R"({"areas": [{"sectors": [{"hex": "00-ff"}]}]})", false},
      {R"({"areas": [{"sectors": [{"hex": 12}]}]})", false},
      {R"({"areas": [{"model": "12345678901234567"}]})", false},
      {R"({"areas": [{"type": "TOOLONGTY"}]})", false},
      {R"({"areas": [{"version": 5}]})", false},
      {R"({"areas": [{"extraValue": 40000}]})", false},
      {R"({"areas": [{"packetSize": 1.5}]})", false},
      {R"({"areas": [{"sectors": [{"size": -1}]}]})", false},
      {R"({"areas": [{"sectors": [{"checksum": 256}]}]})", false},
      {R"({"signature": "NINECHARS", "areas": []})", false},
      {R"({"version": "V1.00"})", false},
      {R"({"areas": {}})", false},
      {R"({"areas": [1]})", false},
      {R"({"areas": [{"sectors": 3}]})", false},
      {R"({"areas": [{"sectors": [[]]}]})", false},
      {R"([1, 2])", false},
      {R"({"areas": )", false},
  };
  for (const DescriptionCase& c : cases) {
    SCOPED_TRACE(c.json);
    // A refusal has to come with a message and an acceptance with none, so error starts empty for
    // each case.
    QString error;
    EXPECT_EQ(udfwriter::parse(c.json, nullptr, &error), c.accepted);
    EXPECT_EQ(error.isEmpty(), c.accepted);
  }
}

TEST(UpdateFileWriter, GivenChecksumIsWrittenAsIs) {
  udfwriter::FileDescription description;
  ASSERT_TRUE(udfwriter::parse(R"({"areas": [{"sectors": [{"hex": "0102", "checksum": 7}]}]})",
                               &description, nullptr));
  const QByteArray bytes = udfwriter::write(description);
  // The bytes 01 02 sum to 3 and would give 0xFD, so a 7 at offset 119 can only be the given
  // checksum. The last four of the 126 bytes are the trailer.
  EXPECT_EQ(bytes.size(), 20 + 84 + 16 + 2 + 4);
  EXPECT_EQ(bytes[20 + 84 + 15], 7);
}

TEST(UpdateFileWriter, SectorChecksumIsTheTwosComplementOfTheSum) {
  EXPECT_EQ(udfwriter::sectorChecksum(QByteArray()), 0);
  EXPECT_EQ(udfwriter::sectorChecksum(QByteArray::fromHex("01")), 0xFF);
  // ff + 02 is 0x101, whose low byte 01 negated gives 0xFF; 80 + 80 below is 0x100, whose low byte
  // is 0.
  EXPECT_EQ(udfwriter::sectorChecksum(QByteArray::fromHex("ff02")), 0xFF);
  EXPECT_EQ(udfwriter::sectorChecksum(QByteArray::fromHex("8080")), 0);
}

}  // namespace
