// The block container: byte helpers, version texts, writing and finding
// blocks, and what the readers make of damaged and hostile files.

#include <BinaryAccessor.h>
#include <GmMBDF.h>
#include <GmMBDFPreset.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstring>
#include <vector>

#include "MbdfBytes.h"

namespace apptest {
namespace {

// Checks the byte helpers, then the version parser, the block writer and finder, and last the
// readers of preset files. Expected files are built by hand with the functions of MbdfBytes.h and
// not by the writers under test, so a mistake shared by a writer and its reader still shows.
// Buffers are often filled with 0xAA, and results with "untouched", before a call, to prove what
// it leaves alone. The file tests share the BlockFile fixture, which puts content into a temporary
// folder and hands out the open file or its path.
constexpr int32_t kInvalid = BinaryAccessor::kInvalidArgument;

// The same bytes are read twice, once unsigned and once signed, so one row holds both results.
struct IntegerCase {
  std::vector<uint8_t> bytes;
  bool bigEndian;
  uint32_t unsignedValue;
  int32_t signedValue;
};

TEST(BinaryAccessor, ReadsIntegersOfOneTwoAndFourBytes) {
  // FF FE in big-endian order is 0xFFFE, which is 65534 unsigned and -2 signed. A single byte is
  // not sign-extended: FF stays 255 in both readings. A length of three is not supported and reads
  // as 0.
  const IntegerCase cases[] = {
      {{0x00, 0x00, 0x01, 0x2C}, true, 300, 300},
      {{0x2C, 0x01, 0x00, 0x00}, false, 300, 300},
      {{0xFF, 0xFE}, true, 0xFFFE, -2},
      {{0xFE, 0xFF}, false, 0xFFFE, -2},
      {{0xFF}, true, 0xFF, 0xFF},
      {{0xFF, 0xFF, 0xFF, 0xFE}, true, 0xFFFFFFFE, -2},
      {{0x01, 0x02, 0x03}, true, 0, 0},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    EXPECT_EQ(BinaryAccessor::getUInt(c.bytes.data(), c.bytes.size(), c.bigEndian),
              c.unsignedValue);
    EXPECT_EQ(BinaryAccessor::getInt(c.bytes.data(), c.bytes.size(), c.bigEndian), c.signedValue);
  }
  // A null source also reads as 0, so a caller cannot tell it from a stored zero.
  EXPECT_EQ(BinaryAccessor::getUInt(nullptr, 4, true), 0u);
}

TEST(BinaryAccessor, StoresTheLowBytesInEitherOrder) {
  uint8_t out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  // Two bytes keep only the low half: 0x123456 is stored as 34 56, and the 0xAA bytes behind stay
  // as they were.
  EXPECT_EQ(BinaryAccessor::setUInt(out, 2, 0x123456, true), 0);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0x34, 0x56, 0xAA, 0xAA}));
  EXPECT_EQ(BinaryAccessor::setInt(out, 4, -2, false), 0);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
  // Three bytes are answered with 0, the code of success, yet nothing is written: the next line
  // finds the bytes of the call before.
  EXPECT_EQ(BinaryAccessor::setUInt(out, 3, 0, true), 0);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(BinaryAccessor::setUInt(nullptr, 4, 1, true), kInvalid);
}

TEST(BinaryAccessor, CopiesTextAndByteFields) {
  // The zero in the middle tells the two copies apart: the text ends there, while the binary copy
  // carries on to the c.
  const uint8_t source[] = {'a', 'b', 0, 'c'};
  char text[3] = {'x', 'x', 'x'};
  EXPECT_EQ(BinaryAccessor::getString(text, 3, source, 4), 0);
  EXPECT_EQ(QByteArray(text, 3), QByteArray("ab\0", 3));
  EXPECT_EQ(BinaryAccessor::getString(text, 0, source, 4), kInvalid);

  uint8_t target[6];
  std::memset(target, 0xAA, sizeof target);
  // A target larger than the source is filled up with zeros, so no 0xAA remains.
  EXPECT_EQ(BinaryAccessor::getBinary(target, 6, source, 4), 0);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(target), 6), QByteArray("ab\0c\0\0", 6));
  EXPECT_EQ(BinaryAccessor::getBinary(target, 2, source, 4), kInvalid);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(target), 2), QByteArray("ab"));

  // Bytes that do not fit are refused, whereas setString below cuts a text that is too long.
  EXPECT_EQ(BinaryAccessor::setBinary(target, 2, source, 4), kInvalid);
  EXPECT_EQ(BinaryAccessor::setBinary(target, 6, source, 2), 0);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(target), 6), QByteArray("ab\0\0\0\0", 6));
  EXPECT_EQ(BinaryAccessor::setString(target, 6, "xyz"), 0);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(target), 6), QByteArray("xyz\0\0\0", 6));
  // Cut to the field and still answered with 0. The z in the third byte is left from the call
  // before, which shows that no terminator was written behind the field.
  EXPECT_EQ(BinaryAccessor::setString(target, 2, "xyz"), 0);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(target), 3), QByteArray("xyz"));
  // A null text counts as an empty one and clears the field.
  EXPECT_EQ(BinaryAccessor::setString(target, 6, nullptr), 0);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(target), 6), zeros(6));
  EXPECT_EQ(BinaryAccessor::fillData(target, 6, 0x5A), 0);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(target), 6), QByteArray(6, 0x5A));
  EXPECT_EQ(BinaryAccessor::fillData(target, 0, 0), kInvalid);
}

TEST(BinaryAccessor, ComparesFields) {
  const uint8_t padded[] = {'Q', 'K', 0, 0};
  // The byte after the terminator matters: a field equals a text only if the rest of it is zero.
  const uint8_t noisy[] = {'Q', 'K', 0, 1};
  EXPECT_TRUE(BinaryAccessor::isSameString(padded, 4, "QK"));
  EXPECT_FALSE(BinaryAccessor::isSameString(noisy, 4, "QK"));
  EXPECT_FALSE(BinaryAccessor::isSameString(padded, 4, "QK1"));
  // The first size bytes of a longer text.
  EXPECT_TRUE(BinaryAccessor::isSameString(padded, 2, "QK10"));
  EXPECT_TRUE(BinaryAccessor::isSameBinary(padded, 4, padded, 4));
  EXPECT_FALSE(BinaryAccessor::isSameBinary(padded, 4, noisy, 4));
  // Different lengths are never the same, even where the shorter one matches.
  EXPECT_FALSE(BinaryAccessor::isSameBinary(padded, 4, padded, 3));
  // Nothing compared with nothing is not a match, although the pointers are equal.
  EXPECT_FALSE(BinaryAccessor::isSameBinary(padded, 0, padded, 0));
}

TEST(BinaryAccessor, ScramblesReversiblyAndAligns) {
  uint8_t data[] = {1, 2, 3};
  // Each byte is combined with the key by exclusive or: 1 becomes 0x0E, 2 becomes 0x0D, 3 becomes
  // 0x0C. The same step again restores them.
  EXPECT_EQ(BinaryAccessor::scrambleData(data, 3, 0x0F), 0);
  EXPECT_EQ(std::vector<uint8_t>(data, data + 3), (std::vector<uint8_t>{0x0E, 0x0D, 0x0C}));
  EXPECT_EQ(BinaryAccessor::unscrambleData(data, 3, 0x0F), 0);
  // A key of 0 changes nothing, so the data is still the restored 1, 2, 3.
  EXPECT_EQ(BinaryAccessor::scrambleData(data, 3, 0), 0);
  EXPECT_EQ(std::vector<uint8_t>(data, data + 3), (std::vector<uint8_t>{1, 2, 3}));
  // Sizes are rounded up to a multiple of four: 5 needs 3 more to reach 8, 10 needs 2 to reach 12,
  // and 4 needs none.
  const std::pair<size_t, size_t> sizes[] = {{0, 0}, {1, 3}, {4, 0}, {5, 3}, {8, 0}, {10, 2}};
  for (const auto& [size, padding] : sizes) {
    EXPECT_EQ(BinaryAccessor::getPaddingSize(size), padding) << size;
    EXPECT_EQ(BinaryAccessor::getAlignedSize(size), size + padding) << size;
  }
}

struct VersionCase {
  const char* text;
  int outLength;
  std::vector<int> expected;  // of a buffer of four 0xAA bytes
};

TEST(GmMBDF, TurnsVersionTextsIntoBytes) {
  // Numbers keep their low byte, so 300 becomes 300 - 256 = 44 and 99999999999 becomes 255. An
  // empty part between two dots is a 0, but a dot at the end adds no byte. A leading V is skipped,
  // and outLength caps how many bytes are written.
  const VersionCase cases[] = {
      {"2.0.0.32", 4, {2, 0, 0, 32}},    {"1..2", 4, {1, 0, 2, 0xAA}},
      {"300.1", 4, {44, 1, 0xAA, 0xAA}}, {"1.2.3", 4, {1, 2, 3, 0xAA}},
      {"V2.10", 4, {2, 10, 0xAA, 0xAA}}, {"1.2.3", 2, {1, 2, 0xAA, 0xAA}},
      {"1.2.", 4, {1, 2, 0xAA, 0xAA}},   {"99999999999.7", 4, {99999999999 % 256, 7, 0xAA, 0xAA}},
      {"", 4, {0xAA, 0xAA, 0xAA, 0xAA}}, {"1.2", 0, {0xAA, 0xAA, 0xAA, 0xAA}},
  };
  for (const VersionCase& c : cases) {
    // Positions without a number keep 0xAA, so the parser does not clear the rest of the buffer.
    char out[4] = {char(0xAA), char(0xAA), char(0xAA), char(0xAA)};
    GmMBDF::fromVerASCIIToBinary(c.text, int(std::strlen(c.text)), out, c.outLength);
    std::vector<int> got;
    // Goes through uint8_t because char may be signed, and 0xAA would then come out as -86.
    for (char b : out) got.push_back(uint8_t(b));
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

// Holds one temporary folder and one file object. The file is declared after the folder, so it is
// closed before the folder is removed.
class BlockFile : public testing::Test {
 protected:
  QString path(const QString& name = QStringLiteral("blocks.bin")) const {
    return dir.filePath(name);
  }
  // Opens the file with the content for reading.
  QFile& opened(const QByteArray& content) {
    // Replaces earlier content. The returned reference is the fixture's own file, so only one can
    // be open at a time, and it must be closed before the next call.
    EXPECT_TRUE(writeFile(path(), content));
    file.setFileName(path());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file;
  }

  QTemporaryDir dir;
  QFile file;
};

TEST_F(BlockFile, WritesOneBlockOfHeaderAndData) {
  QFile out(path());
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  QByteArray empty;
  QByteArray data("\x01\x02\x03", 3);
  // The result is the number of bytes written: 12 + 16 + 4 + 4 = 36 for the header, and 39 with
  // three bytes of data.
  EXPECT_EQ(GmMBDF::writeChunkBlock(out, "#END", "", empty), 36);
  EXPECT_EQ(GmMBDF::writeChunkBlock(out, "#PRESET INFO", "General", data), 39);
  // Closing flushes what is still buffered, so that readFile sees the whole file.
  out.close();
  EXPECT_EQ(readFile(path()), field("#END", 12) + zeros(16) + zeros(4) + zeros(4) +
                                  field("#PRESET INFO", 12) + field("General", 16) + be32(3) +
                                  zeros(4) + data);
}

struct FindCase {
  const char* name;
  QByteArray tag1;
  QByteArray tag2;
  bool found;
  QByteArray data;  // when found
};

TEST_F(BlockFile, FindsTheFirstBlockWhoseTagsBeginTheRequestedOnes) {
  // The order matters: "#PRE" with "Chunk" also begins "#PRESET DATA" with "ChunkList", so it
  // stands behind those blocks, where the first match wins before it is reached.
  QFile& blocks =
      opened(block("#PRESET INFO", "General", "info") + block("#PRESET DATA", "ChunkList", "list") +
             block("#PRESET DATA", "ChunkList", "second") + block("#PRE", "Chunk", "short tags") +
             block("#EMPTY", "Header", ""));
  const FindCase cases[] = {
      {"a 12-byte tag 1 without terminator", "#PRESET INFO", "General", true, "info"},
      {"the first of two alike", "#PRESET DATA", "ChunkList", true, "list"},
      {"block tags as prefixes", "#PREVIEW", "ChunkData", true, "short tags"},
      {"a header-only block", "#EMPTY", "Header", true, ""},
      {"tag 2 missing", "#PRESET INFO", "Other", false, ""},
      {"a requested tag shorter than the block's", "#EMP", "Header", false, ""},
      {"nothing alike", "#CONSOLE", "ChunkData", false, ""},
  };
  for (const FindCase& c : cases) {
    QByteArray data("untouched");
    EXPECT_EQ(GmMBDF::findChunk(blocks, QString::fromUtf8(c.tag1), QString::fromUtf8(c.tag2), data),
              c.found)
        << c.name;
    // A miss must leave the caller's data as it was, not empty it.
    EXPECT_EQ(data, c.found ? c.data : QByteArray("untouched")) << c.name;
  }
}

// An empty text begins every other, so such a block wins over the exact match that stands behind
// it.
TEST_F(BlockFile, AnEmptyBlockTagMatchesAnything) {
  QFile& blocks = opened(block("", "", "anything") + block("#FILE", "Property", "file"));
  QByteArray data;
  EXPECT_TRUE(GmMBDF::findChunk(blocks, "#FILE", "Property", data));
  EXPECT_EQ(data, "anything");
}

TEST_F(BlockFile, AFileOfOneHeaderOnlyBlockYieldsItWithEmptyData) {
  QFile& blocks = opened(block("#END", "", ""));
  QByteArray data("untouched");
  // The answer is true although there is no data, so callers must go by the result and not by
  // whether the data is empty.
  EXPECT_TRUE(GmMBDF::findChunk(blocks, "#END", "", data));
  EXPECT_TRUE(data.isEmpty());
  // chunkBlock reads from the current position, which the search has moved. It returns the header
  // with the data, here 36 bytes.
  ASSERT_TRUE(blocks.seek(0));
  EXPECT_EQ(GmMBDF::chunkBlock(blocks).size(), 36);
}

TEST_F(BlockFile, RefusesTruncatedBlocksAndLengthsBeyondTheFile) {
  // Has 36 + 4 = 40 bytes. A length of 5 would need 41, one more than there are.
  const QByteArray good = block("#FILE", "Property", "file");
  struct Case {
    const char* name;
    QByteArray content;
  };
  const Case cases[] = {
      {"a truncated header", good.left(35)},
      {"truncated data", good.left(good.size() - 1)},
      {"a length of 4 GiB", blockWithLength("#FILE", "Property", 0xFFFFFFFF, "file")},
      {"a length one past the file", blockWithLength("#FILE", "Property", 5, "file")},
      // No known start for anything behind a block that is too long.
      {"a good block behind a bad one", blockWithLength("#OTHER", "", 0x7FFFFFFF, "") + good},
  };
  for (const Case& c : cases) {
    // The same file object is opened again for each case, so it has to be closed first.
    file.close();
    QFile& blocks = opened(c.content);
    QByteArray data("untouched");
    EXPECT_FALSE(GmMBDF::findChunk(blocks, "#FILE", "Property", data)) << c.name;
    EXPECT_EQ(data, "untouched") << c.name;
    ASSERT_TRUE(blocks.seek(0));
    // A damaged block gives no bytes at all, not the part that could be read.
    EXPECT_TRUE(GmMBDF::chunkBlock(blocks).isEmpty()) << c.name;
  }
}

TEST_F(BlockFile, ReadersAnswerFalseForShortOrMissingBlocks) {
  struct Case {
    const char* name;
    QByteArray content;
  };
  // Holds the effect name in full and nothing behind it. Even effectName refuses it, so the block
  // must be complete for any of its fields to be read.
  const QByteArray shortInfo = block("#PRESET INFO", "General", field("MIC INPUT", 64));
  // The sizes are chosen at the edges of fields. The chunk data ends after its 8-byte prefix, with
  // no device bytes behind it, and the 80-byte header ends exactly where the 36 bytes of the uuid
  // would start.
  const Case cases[] = {
      {"an empty file", QByteArray()},
      {"only the prefix of the chunk data", block("#PRESET DATA", "ChunkData", "Comp" + zeros(4))},
      {"an information block of 64 bytes", shortInfo},
      {"a header of 80 bytes", block("#VELMOR MBDF", "Preset", zeros(80))},
      {"a length field of 0xFFFFFFFF",
       blockWithLength("#PRESET INFO", "General", 0xFFFFFFFF, zeros(90))},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(writeFile(path(), c.content));
    // Set anew in each case, so that a value written by one failing reader cannot hide behind
    // another.
    QByteArray data("untouched");
    QString text("untouched");
    char attribute = 'u';
    EXPECT_FALSE(GmMBDFPreset::presetData(path(), data)) << c.name;
    EXPECT_FALSE(GmMBDFPreset::backupData(path(), data)) << c.name;
    EXPECT_FALSE(GmMBDFPreset::friendlyName(path(), text, true)) << c.name;
    EXPECT_FALSE(GmMBDFPreset::friendNameAttribute(path(), attribute)) << c.name;
    EXPECT_FALSE(GmMBDFPreset::effectName(path(), text)) << c.name;
    EXPECT_FALSE(GmMBDFPreset::uuid(path(), text)) << c.name;
    EXPECT_EQ(data, "untouched") << c.name;
    EXPECT_EQ(text, "untouched") << c.name;
    EXPECT_EQ(attribute, 'u') << c.name;
  }
  QString text;
  EXPECT_FALSE(GmMBDFPreset::effectName(path("missing"), text));
  // Unlike the readers, this answers true for a file that is not there, so true does not mean that
  // the file exists.
  EXPECT_TRUE(GmMBDFPreset::isCopyPresetData(path("missing")));
}

TEST_F(BlockFile, ReadersTakeTheirFieldsFromAPresetFile) {
  ASSERT_TRUE(writeFile(path(), presetFile("Studio", "\x10\x20\x30")));
  QByteArray data;
  QString text;
  char attribute = 0;
  ASSERT_TRUE(GmMBDFPreset::presetData(path(), data));
  // The 8 bytes of prefix in front of the device bytes are not part of the result.
  EXPECT_EQ(data, "\x10\x20\x30");
  ASSERT_TRUE(GmMBDFPreset::friendlyName(path(), text, false));
  EXPECT_EQ(text, "Studio");
  ASSERT_TRUE(GmMBDFPreset::friendlyName(path(), text, true));
  // With the flag set, the attribute byte 2 comes along as the first character of the name.
  EXPECT_EQ(text, QString(QChar(2)) + "Studio");
  ASSERT_TRUE(GmMBDFPreset::friendNameAttribute(path(), attribute));
  EXPECT_EQ(attribute, 2);
  ASSERT_TRUE(GmMBDFPreset::effectName(path(), text));
  EXPECT_EQ(text, "MIC INPUT");
  EXPECT_TRUE(GmMBDFPreset::isEffectPreset(path(), "MIC INPUT"));
  EXPECT_FALSE(GmMBDFPreset::isEffectPreset(path(), "mic input"));
  ASSERT_TRUE(GmMBDFPreset::uuid(path(), text));
  // All 36 bytes of the field are returned: "Studio" and the 30 zeros behind it, not cut at the
  // first zero.
  EXPECT_EQ(text.toUtf8(), field("Studio", 36));
  // The file has preset data but no backup, and the one is not handed out for the other.
  EXPECT_FALSE(GmMBDFPreset::backupData(path(), data));
}

TEST_F(BlockFile, NamesThatAreNotUtf8AreDecodedLeniently) {
  // Neither 0xFF nor 0xFE can occur in UTF-8. Each becomes one replacement character, and the name
  // is read and not refused.
  ASSERT_TRUE(writeFile(path(), presetFile("\xFF\xFEok", "x")));
  QString text;
  ASSERT_TRUE(GmMBDFPreset::friendlyName(path(), text, false));
  EXPECT_EQ(text, QString(QChar::ReplacementCharacter) + QChar::ReplacementCharacter + "ok");
}

}  // namespace
}  // namespace apptest
