/*
 * Checks how UpdateFile reads a file made of a 20-byte header, areas laid end to end and a 4-byte
 * checksum. The table cases damage a good file, and those aimed at the structure recompute the
 * checksum with withCrc() so that it cannot be the reason for a refusal. FileWriter puts the bytes
 * on disk and its path goes to createData(). Other tests compare a file with its description and
 * look at what remains after a failure, a second read or destroyData().
 */
#include <gtest/gtest.h>

#include <QFile>
#include <functional>

#include "UFAreaData.h"
#include "UFSector.h"
#include "UpdateFile.h"
#include "UpdateFileBytes.h"
#include "UpdateFileWriter.h"

namespace {

// Layout of tests/data/main-and-dice.json: the MAIN area at 20 with three
// sectors, then the DICE area.
constexpr qsizetype kArea0 = 20;
constexpr qsizetype kArea0SectorCount = kArea0 + 80;
constexpr qsizetype kArea0PacketSize = kArea0 + 68;
// Sector entries start 84 bytes into the area and take 16 bytes each, with the size 8 bytes into
// the entry.
constexpr qsizetype kArea0Sector0Size = kArea0 + 84 + 8;

QByteArray mainAndDice() {
  return testFile("main-and-dice");
}

// Works on a copy and cuts the 4 checksum bytes, so that a case can change the contents and append
// a new trailer for withCrc() to fill.
QByteArray withoutTrailer(QByteArray bytes) {
  bytes.chop(4);
  return bytes;
}

struct FileCase {
  const char* name;
  // A function and not the bytes themselves: the table is built before main(), while the file is
  // read when its case runs.
  std::function<QByteArray()> bytes;
  bool valid;
  // Areas that area() still hands out afterwards. A refused file need not have 0: a wrong checksum
  // or a surplus byte leaves both areas, while an area that cannot be read leaves none, not even
  // those before it, as when the count says 3.
  int parsedAreas;
};

void PrintTo(const FileCase& c, std::ostream* os) {
  *os << c.name;
}

class UpdateFileCases : public ::testing::TestWithParam<FileCase> {};

TEST_P(UpdateFileCases, ReadsOrRefuses) {
  const FileCase& c = GetParam();
  FileWriter writer;
  UpdateFile file;
  EXPECT_EQ(file.createData(writer.write(c.bytes()), nullptr), c.valid);
  // Counted by asking until there is no area, because areaCount() can be nonzero without any, as
  // after destroyData().
  int parsed = 0;
  while (file.area(parsed) != nullptr) ++parsed;
  EXPECT_EQ(parsed, c.parsedAreas);
}

// clang-format off
const FileCase kFileCases[] = {
    {"SmallestFile", [] { return testFile("empty"); }, true, 0},
    {"TwoAreas", mainAndDice, true, 2},
    {"AnySignature", [] { return testFile("full-texts"); }, true, 1},
    {"OneByteTooLong",
     [] { return withCrc(withoutTrailer(mainAndDice()) + QByteArray(1, '\0') + QByteArray(4, 0)); },
     false, 2},
    {"OneByteTooShort",
     [] {
       // The new checksum fits the shortened contents, so the missing data byte is what gets the
       // file refused.
       QByteArray bytes = withoutTrailer(mainAndDice());
       bytes.chop(1);
       return withCrc(bytes + QByteArray(4, 0));
     },
     false, 0},
    {"WrongCrc",
     [] {
       QByteArray bytes = mainAndDice();
       bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 0x01);
       return bytes;
     },
     false, 2},
    {"DataByteChanged",
     [] {
       // Byte 400 is sector data, as the first area's header ends at 20 + 84 + 16 * 3 = 152. The
       // structure stays intact, so both areas are read and the checksum alone gives the change
       // away.
       QByteArray bytes = mainAndDice();
       bytes[400] = char(bytes[400] ^ 0x80);
       return bytes;
     },
     false, 2},
    {"EmptyFile", [] { return QByteArray(); }, false, 0},
    {"ShorterThanHeader", [] { return testFile("empty").left(10); }, false, 0},
    {"HeaderWithoutTrailer", [] { return testFile("empty").left(20); }, false, 0},
    {"NegativeAreaCount", [] { return withCrc(patched<qint32>(mainAndDice(), 16, -1)); }, false, 0},
    {"HugeAreaCount", [] { return withCrc(patched<qint32>(mainAndDice(), 16, 0x7FFFFFFF)); }, false,
     0},
    {"AreaCountBeyondTheAreas", [] { return withCrc(patched<qint32>(mainAndDice(), 16, 3)); },
     false, 0},
    {"AreaCountBelowTheAreas", [] { return withCrc(patched<qint32>(mainAndDice(), 16, 1)); },
     false, 1},
    {"NegativeSectorCount",
     [] { return withCrc(patched<qint16>(mainAndDice(), kArea0SectorCount, -1)); }, false, 0},
    {"SectorCountDisagreesWithHeaderLength",
     [] { return withCrc(patched<qint16>(mainAndDice(), kArea0SectorCount, 2)); }, false, 0},
    {"HeaderLengthDisagreesWithSectorCount",
     [] { return withCrc(patched<qint32>(mainAndDice(), kArea0, 84 + 16 * 3 + 1)); }, false, 0},
    {"HugeHeaderLength",
     [] { return withCrc(patched<qint32>(mainAndDice(), kArea0, 0x7FFFFFFF)); }, false, 0},
    {"NegativeHeaderLength", [] { return withCrc(patched<qint32>(mainAndDice(), kArea0, -84)); },
     false, 0},
    {"DataLengthDisagreesWithSectors",
     [] { return withCrc(patched<qint32>(mainAndDice(), kArea0 + 4, 5095)); }, false, 0},
    {"HugeDataLength",
     [] { return withCrc(patched<qint32>(mainAndDice(), kArea0 + 4, 0x7FFFFFFF)); }, false, 0},
    {"NegativeDataLength", [] { return withCrc(patched<qint32>(mainAndDice(), kArea0 + 4, -1)); },
     false, 0},
    {"ZeroPacketSize", [] { return withCrc(patched<qint32>(mainAndDice(), kArea0PacketSize, 0)); },
     false, 0},
    {"NegativePacketSize",
     [] { return withCrc(patched<qint32>(mainAndDice(), kArea0PacketSize, -256)); }, false, 0},
    {"NegativeSectorSize",
     [] {
       // Sizes -4096 and +8192 would still add up to the data length.
       QByteArray bytes = patched<qint32>(mainAndDice(), kArea0Sector0Size, -4096);
       // The next sector's size lies 16 bytes on. -4096 + 9192 is 5096, so a check of the sum
       // alone would pass; the negative size has to be refused by itself.
       return withCrc(patched<qint32>(bytes, kArea0Sector0Size + 16, 8192 + 1000));
     },
     false, 0},
    {"HugeSectorSize",
     [] { return withCrc(patched<qint32>(mainAndDice(), kArea0Sector0Size, 0x7FFFFFFF)); }, false,
     0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(UpdateFile, UpdateFileCases, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateFile, MissingFileIsRefused) {
  UpdateFile file;
  EXPECT_FALSE(file.createData(QStringLiteral(UPDATER_TEST_FILES "/missing.udf"), nullptr));
  EXPECT_FALSE(file.read(QStringLiteral(UPDATER_TEST_FILES "/missing.udf")));
  EXPECT_EQ(file.area(0), nullptr);
}

// A caller that went on after the failure must not find the earlier file's areas, version or
// count.
TEST(UpdateFile, AFailedReadForgetsTheEarlierFile) {
  FileWriter writer;
  UpdateFile file;
  ASSERT_TRUE(file.createData(writer.write(mainAndDice()), nullptr));
  EXPECT_FALSE(file.createData(QStringLiteral(UPDATER_TEST_FILES "/missing.udf"), nullptr));
  EXPECT_EQ(file.areaCount(), 0);
  EXPECT_EQ(file.version(), QString());
  EXPECT_EQ(file.area(0), nullptr);
}

TEST(UpdateFile, EveryPrefixIsRefused) {
  const QByteArray whole = mainAndDice();
  // With an empty file the loop would run zero times and the test would pass without checking
  // anything.
  ASSERT_FALSE(whole.isEmpty());
  FileWriter writer;
  for (qsizetype length = 0; length < whole.size(); ++length) {
    SCOPED_TRACE(length);
    UpdateFile file;
    EXPECT_FALSE(file.createData(writer.write(whole.left(length)), nullptr));
    // The same prefix closed by a correct trailer: only the whole file's
    // own contents make a valid file.
    UpdateFile closed;
    // The prefix that lacks just the 4 trailer bytes becomes the whole file again when closed. The
    // others have a correct checksum too, so their structure has to give them away.
    EXPECT_EQ(
        closed.createData(writer.write(withCrc(whole.left(length) + QByteArray(4, 0))), nullptr),
        length == whole.size() - 4);
  }
}

TEST(UpdateFile, ReadsBackWhatTheWriterWasGiven) {
  for (const char* name : {"empty", "main-and-dice", "full-texts"}) {
    SCOPED_TRACE(name);
    QFile descriptionFile(QStringLiteral(UPDATER_TEST_DESCRIPTIONS "/%1.json").arg(name));
    ASSERT_TRUE(descriptionFile.open(QIODevice::ReadOnly));
    udfwriter::FileDescription description;
    ASSERT_TRUE(udfwriter::parse(descriptionFile.readAll(), &description, nullptr));

    const QByteArray bytes = testFile(name);
    FileWriter writer;
    UpdateFile file;
    ASSERT_TRUE(file.createData(writer.write(bytes), nullptr));
    EXPECT_EQ(file.version(), QString::fromLocal8Bit(description.version));
    ASSERT_EQ(file.areaCount(), description.areas.size());

    // Follows the raw bytes alongside the areas, beginning behind the file header.
    qsizetype areaStart = 20;
    for (int a = 0; a < file.areaCount(); ++a) {
      const udfwriter::AreaDescription& want = description.areas[a];
      const UFAreaData* area = file.area(a);
      ASSERT_NE(area, nullptr);
      EXPECT_EQ(area->model(), QString::fromLocal8Bit(want.model));
      EXPECT_EQ(area->type(), QString::fromLocal8Bit(want.type));
      EXPECT_EQ(area->reserved(), want.reserved);
      EXPECT_EQ(area->name(), QString::fromLocal8Bit(want.name));
      EXPECT_EQ(area->build(), QString::fromLocal8Bit(want.build));
      EXPECT_EQ(area->packetSize(), want.packetSize);
      EXPECT_EQ(area->version(), QString::fromLocal8Bit(want.version));
      EXPECT_EQ(area->extraValue(), want.extraValue);
      EXPECT_TRUE(area->updateFlag());
      ASSERT_EQ(area->sectorCount(), want.sectors.size());
      EXPECT_EQ(area->headerLength(), 84 + 16 * want.sectors.size());
      // header() holds the raw area header with its sector entries: 84 + 48 = 132 bytes for three
      // sectors.
      EXPECT_EQ(area->header(), bytes.mid(areaStart, area->headerLength()));
      qint32 dataLength = 0;
      for (int s = 0; s < area->sectorCount(); ++s) {
        const udfwriter::SectorDescription& wantSector = want.sectors[s];
        const UFSector* sector = area->sector(s);
        ASSERT_NE(sector, nullptr);
        EXPECT_EQ(sector->number(), quint16(wantSector.number));
        EXPECT_EQ(sector->eraseTime(), quint16(wantSector.eraseTime));
        EXPECT_EQ(sector->writeTime(), quint16(wantSector.writeTime));
        EXPECT_EQ(sector->size(), wantSector.data.size());
        EXPECT_EQ(sector->data(), wantSector.data);
        EXPECT_EQ(sector->checksum(), udfwriter::sectorChecksum(wantSector.data));
        dataLength += sector->size();
      }
      EXPECT_EQ(area->dataLength(), dataLength);
      EXPECT_EQ(area->sector(area->sectorCount()), nullptr);
      EXPECT_EQ(area->sector(-1), nullptr);
      // Areas follow one another without a gap, so the next starts after this one's header and
      // data.
      areaStart += area->headerLength() + area->dataLength();
    }
    EXPECT_EQ(file.getCRC32BuffOffset(), bytes.size() - 4);
  }
}

// These texts fill their 8 or 16 bytes and leave no room for a closing zero, so the reader has to
// stop at the field's width; looking for a zero would run on into the next field.
TEST(UpdateFile, TextsThatFillTheirFieldAreReadToTheFieldWidth) {
  FileWriter writer;
  UpdateFile file;
  ASSERT_TRUE(file.createData(writer.write(testFile("full-texts")), nullptr));
  EXPECT_EQ(file.version(), QStringLiteral("V1.00.00"));
  const UFAreaData* area = file.area(0);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->model(), QStringLiteral("QK10QK10QK10QK10"));
  EXPECT_EQ(area->type(), QStringLiteral("MAINMAIN"));
  EXPECT_EQ(area->name(), QStringLiteral("abcdefghijklmnop"));
  EXPECT_EQ(area->build(), QStringLiteral("0123456789ABCDEF"));
  EXPECT_EQ(area->version(), QStringLiteral("V1.50.70"));
}

// Size divided by packet size, rounded up: 1000 / 256 gives 4, 4096 / 256 exactly 16, and an empty
// sector 0. With a packet size of 0x7FFFFFFF, adding packetSize - 1 to 4096 before dividing would
// overflow 32 bits.
TEST(UpdateFile, PacketCountsRoundUp) {
  struct Count {
    qint32 packetSize;
    qsizetype size;
    qint32 packets;
  };
  const Count counts[] = {{256, 1000, 4}, {256, 4096, 16}, {256, 0, 0},
                          {256, 1, 1},    {256, 256, 1},   {256, 257, 2},
                          {7, 15, 3},     {1, 5, 5},       {0x7FFFFFFF, 4096, 1}};
  for (const Count& count : counts) {
    SCOPED_TRACE(::testing::Message() << count.packetSize << " " << count.size);
    udfwriter::FileDescription description;
    udfwriter::AreaDescription area;
    area.packetSize = count.packetSize;
    area.sectors.append({1, 0, 0, udfwriter::patternBytes(count.size, 5), std::nullopt});
    description.areas.append(area);
    FileWriter writer;
    UpdateFile file;
    ASSERT_TRUE(file.createData(writer.write(udfwriter::write(description)), nullptr));
    EXPECT_EQ(file.area(0)->sector(0)->packetCount(), count.packets);
  }
}

TEST(UpdateFile, DestroyDataKeepsVersionAndCount) {
  FileWriter writer;
  UpdateFile file;
  ASSERT_TRUE(file.createData(writer.write(mainAndDice()), nullptr));
  // Drops the areas but keeps the header values, so from here areaCount() is no bound for area():
  // it says 2 while area(0) is null.
  file.destroyData();
  EXPECT_EQ(file.area(0), nullptr);
  EXPECT_EQ(file.areaCount(), 2);
  EXPECT_EQ(file.version(), QStringLiteral("V1.00"));
}

// The second file has one area, so an area left over from the first would show up as area(1).
TEST(UpdateFile, ASecondReadReplacesTheAreas) {
  FileWriter writer;
  UpdateFile file;
  ASSERT_TRUE(file.createData(writer.write(mainAndDice()), nullptr));
  ASSERT_TRUE(file.createData(writer.write(testFile("full-texts")), nullptr));
  EXPECT_EQ(file.areaCount(), 1);
  EXPECT_NE(file.area(0), nullptr);
  EXPECT_EQ(file.area(1), nullptr);
}

TEST(UpdateFile, UpdateFlagCanBeCleared) {
  FileWriter writer;
  UpdateFile file;
  ASSERT_TRUE(file.createData(writer.write(mainAndDice()), nullptr));
  // The flag is true after reading and belongs to a single area, so clearing it here must not
  // touch area 0.
  file.area(1)->setUpdateFlag(false);
  EXPECT_FALSE(file.area(1)->updateFlag());
  EXPECT_TRUE(file.area(0)->updateFlag());
}

}  // namespace
