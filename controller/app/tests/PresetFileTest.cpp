// Preset and backup files as the writers make them, byte for byte, and read
// back; copies, renames, and what the writers do without a bridge or device.

#include <GmMBDFPreset.h>

#include <QDateTime>
#include <QLocale>
#include <QTemporaryDir>
#include <QUuid>

#include "BridgeRig.h"
#include "MbdfBytes.h"

namespace apptest {
namespace {

using devicetest::kQK20;

// Pins the byte layout of preset and backup files and the way the writers replace, copy and rename
// them. The tests write into a temporary folder through GmMBDFPreset, then compare raw bytes with
// blocks built by hand or pick single blocks out with blockOf. PresetFilesOverQK20 binds a
// simulated mixer first, because its firmware version and product number go into the file; the
// tests on plain PresetFiles show what the writers do without it. A time stamp or a backup's UUID
// can't be known beforehand, so it is checked by itself and then placed into the expected bytes.
constexpr int kFileStampOffset = 36 + 116 + 36 + 68;

// Fourteen digits, eight for the date and six for the time, such as 20240305140709. The C locale
// keeps them the same whatever the machine's language settings are.
QByteArray stampOf(const QDateTime& when) {
  const QLocale c = QLocale::c();
  return (c.toString(when.date(), "yyyyMMdd") + c.toString(when.time(), "hhmmss")).toLatin1();
}

// A block's data as the file holds it; empty when absent.
QByteArray blockOf(const QString& path, const char* tag1, const char* tag2) {
  QFile file(path);
  QByteArray data;
  if (file.open(QIODevice::ReadOnly)) GmMBDF::findChunk(file, tag1, tag2, data);
  return data;
}

// Holds the folder and the time window the tests share. It starts no bridge itself; a test that
// needs one calls startBridge or uses the fixture below.
class PresetFiles : public BridgeTest {
 protected:
  QString path(const QString& name) const { return dir.filePath(name); }
  // The date and time a writer put into the file block at the offset, which
  // must be one of the moments around the call.
  QByteArray stampIn(const QByteArray& file, int offset) const {
    // The moments come from timed, so the write must have gone through it first. The clock may
    // tick during the call: with before at 12:00:00 and after at 12:00:01, either stamp is right.
    const QByteArray stamp = file.mid(offset, 14);
    EXPECT_TRUE(stamp == stampOf(before) || stamp == stampOf(after)) << stamp.constData();
    return stamp;
  }
  template <class Call>
  auto timed(Call call) {
    // Taken directly around the call to keep the window small, since stampIn accepts the two ends
    // and no second between them.
    before = QDateTime::currentDateTime();
    auto result = call();
    after = QDateTime::currentDateTime();
    return result;
  }

  QTemporaryDir dir;
  QDateTime before;
  QDateTime after;
};

class PresetFilesOverQK20 : public PresetFiles {
 protected:
  void SetUp() override {
    PresetFiles::SetUp();
    mixer = bindReady("QK20");
    // Ends up as the bytes 2, 0, 0, 32 behind the program name in the file block.
    bridge->setAppVersion(QString("2.0.0.32"));
  }
  devicetest::PluggedMixer mixer;
};

// The header data adds up to 64 + 4 + 4 + 8 + 36 = 116 bytes, the file block to 92 and the
// information block to 89. In the last, be32(7) is the six bytes of Studio plus one, while the
// name's field is padded to 8.
TEST_F(PresetFilesOverQK20, APresetHoldsItsSixBlocksByteForByte) {
  QByteArray data("\x01\x02\x03\x04\x05", 5);
  const QString file = path("Studio.qkpreset");
  // Of the last argument, 0x1FF, only the low byte 0xFF reaches the file block, two zero bytes
  // after the stamp.
  ASSERT_TRUE(timed(
      [&] { return GmMBDFPreset::saveCustomPreset(file, "Studio", "MIC INPUT", data, 2, 0x1FF); }));
  const QByteArray written = readFile(file);
  // Main firmware V2.10 of the simulated QK20.
  const QByteArray expected =
      block("#VELMOR MBDF", "Preset",
            field("QK", 64) + bytes({2, 10, 0, 0}) + be32(kQK20) + zeros(8) + field("Studio", 36)) +
      block("#FILE", "Property",
            field("Velmor QK Controller", 64) + bytes({2, 0, 0, 32}) +
                stampIn(written, kFileStampOffset) + zeros(2) + bytes({0xFF}) + zeros(7)) +
      block("#PRESET INFO", "General",
            field("MIC INPUT", 64) + bytes({2, 10, 0, 0}) + bytes({2, 0}) + zeros(6) + be32(7) +
                bytes({2}) + field("Studio", 8)) +
      block("#PRESET DATA", "ChunkList", "Plst" + be32(1) + zeros(4)) +
      block("#PRESET DATA", "ChunkData", "Comp" + zeros(4) + data) + block("#END", "", "");
  EXPECT_EQ(written.toHex(' '), expected.toHex(' '));
}

// The header's name field reads QK10 although the product number beside it is the QK20's. After
// the stamp come ten zeros, where a preset has one byte from the caller among them, so the file
// block is 92 bytes in both kinds.
TEST_F(PresetFilesOverQK20, ABackupHoldsItsFiveBlocksByteForByte) {
  QByteArray scene("scene bytes");
  const QString file = path("all.qk20");
  ASSERT_TRUE(timed([&] { return GmMBDFPreset::saveBackup(file, scene); }));
  const QByteArray written = readFile(file);
  // The UUID follows the 36-byte heading and 80 bytes of header data (64 + 4 + 4 + 8).
  const QByteArray uuid = written.mid(36 + 80, 36);
  EXPECT_FALSE(QUuid::fromString(QLatin1String(uuid)).isNull()) << uuid.constData();
  const QByteArray expected =
      block("#VELMOR MBDF", "Backup",
            field("QK10", 64) + bytes({2, 10, 0, 0}) + be32(kQK20) + zeros(8) + uuid) +
      block("#FILE", "Property",
            field("Velmor QK Controller", 64) + bytes({2, 0, 0, 32}) +
                stampIn(written, kFileStampOffset) + zeros(10)) +
      block("#CONSOLE", "ChunkList", "Clst" + be32(1) + zeros(4)) +
      block("#CONSOLE", "ChunkData", "Comp" + zeros(4) + scene) + block("#END", "", "");
  EXPECT_EQ(written.toHex(' '), expected.toHex(' '));
  // A fresh identity for every backup.
  ASSERT_TRUE(GmMBDFPreset::saveBackup(path("other.qk20"), scene));
  EXPECT_NE(readFile(path("other.qk20")).mid(36 + 80, 36), uuid);
}

// The size expected is 80 fixed bytes, one attribute byte and the name rounded up to a multiple of
// four: Abcde takes 8, so 80 + 1 + 8 = 89.
struct NameCase {
  QByteArray name;
  int infoSize;
};

TEST_F(PresetFilesOverQK20, TheInformationBlockRoundsTheNameUpToFourBytes) {
  // The last two names hold two and three characters but four and five bytes in UTF-8, which shows
  // that the size counts bytes.
  const NameCase cases[] = {
      {"Abcd", 85}, {"Abcde", 89}, {"\xC3\x84\xC3\x96", 85}, {"\xC3\x84\xC3\x96x", 89}};
  QByteArray data("x");
  for (const NameCase& c : cases) {
    const QString file = path(QString::number(c.infoSize) + QString::fromUtf8(c.name));
    ASSERT_TRUE(
        GmMBDFPreset::saveCustomPreset(file, QString::fromUtf8(c.name), "MIC EFFECT", data, 2, 0));
    const QByteArray info = blockOf(file, "#PRESET INFO", "General");
    EXPECT_EQ(info.size(), c.infoSize) << c.name.constData();
    // The stored length leaves the padding out: 5 for Abcd and 6 for Abcde.
    EXPECT_EQ(info.mid(76, 4), be32(quint32(c.name.size() + 1))) << c.name.constData();
    EXPECT_EQ(info.mid(80), bytes({2}) + field(c.name, c.infoSize - 81)) << c.name.constData();
  }
  // An empty name (only a copy can have one): 81 bytes, length 1, byte 80 zero.
  const QString copy = path("Empty.qkpreset");
  // saveCustomPreset puts the time in place of an empty name, so this case is reached through
  // copyFile, from a file the loop above has written.
  ASSERT_TRUE(GmMBDFPreset::copyFile(path("85Abcd"), copy, "", false));
  const QByteArray info = blockOf(copy, "#PRESET INFO", "General");
  EXPECT_EQ(info.size(), 81);
  EXPECT_EQ(info.mid(76), be32(1) + zeros(1));
}

TEST_F(PresetFilesOverQK20, WhatIsWrittenReadsBack) {
  QByteArray data("device bytes");
  const QString file = path("Studio.qkpreset");
  ASSERT_TRUE(GmMBDFPreset::saveCustomPreset(file, "Studio", "GAME EFFECT", data, 2, 0));
  QByteArray read;
  QString text;
  char attribute = 0;
  ASSERT_TRUE(GmMBDFPreset::presetData(file, read));
  EXPECT_EQ(read, data);
  ASSERT_TRUE(GmMBDFPreset::friendlyName(file, text, false));
  EXPECT_EQ(text, "Studio");
  // With true, the attribute comes in front of the name as a character of its own.
  ASSERT_TRUE(GmMBDFPreset::friendlyName(file, text, true));
  EXPECT_EQ(text, QString(QChar(2)) + "Studio");
  ASSERT_TRUE(GmMBDFPreset::friendNameAttribute(file, attribute));
  EXPECT_EQ(attribute, 2);
  ASSERT_TRUE(GmMBDFPreset::effectName(file, text));
  EXPECT_EQ(text, "GAME EFFECT");
  ASSERT_TRUE(GmMBDFPreset::uuid(file, text));
  EXPECT_EQ(text.toUtf8(), field("Studio", 36));

  QByteArray scene("scene");
  const QString backup = path("all.qk20");
  ASSERT_TRUE(GmMBDFPreset::saveBackup(backup, scene));
  ASSERT_TRUE(GmMBDFPreset::backupData(backup, read));
  EXPECT_EQ(read, scene);
  // The preset readers answer false on a backup, even though its header holds a UUID too.
  EXPECT_FALSE(GmMBDFPreset::uuid(backup, text));
  EXPECT_FALSE(GmMBDFPreset::presetData(backup, read));
}

TEST_F(PresetFilesOverQK20, AnEmptyNameBecomesTheTimeOfCreation) {
  QByteArray data("x");
  const QString file = path("Timed.qkpreset");
  ASSERT_TRUE(
      timed([&] { return GmMBDFPreset::saveCustomPreset(file, "", "MIC INPUT", data, 2, 0); }));
  QString name;
  ASSERT_TRUE(GmMBDFPreset::friendlyName(file, name, false));
  const QLocale c = QLocale::c();
  // The second may change while the file is being saved, so the time at either end of the call is
  // accepted.
  EXPECT_TRUE(name == c.toString(before.time(), "hh:mm:ss") ||
              name == c.toString(after.time(), "hh:mm:ss"))
      << name.toStdString();
}

TEST_F(PresetFilesOverQK20, RewritesKeepWhatTheyDoNotReplace) {
  QByteArray data("first");
  const QString file = path("Studio.qkpreset");
  ASSERT_TRUE(GmMBDFPreset::saveCustomPreset(file, "Studio", "MIC INPUT", data, 2, 0));
  const QByteArray header = blockOf(file, "#VELMOR MBDF", "Preset");
  const QByteArray fileBlock = blockOf(file, "#FILE", "Property");

  // Saving over an existing path keeps header and file block; an empty
  // name keeps the stored one.
  QByteArray second("second");
  // The last argument is 9 here and was 0 in the first save, so an unchanged file block shows that
  // a rewrite ignores it. Attribute, effect name and data are replaced.
  ASSERT_TRUE(GmMBDFPreset::saveCustomPreset(file, "", "MIC EFFECT", second, 1, 9));
  EXPECT_EQ(blockOf(file, "#VELMOR MBDF", "Preset"), header);
  EXPECT_EQ(blockOf(file, "#FILE", "Property"), fileBlock);
  QString text;
  ASSERT_TRUE(GmMBDFPreset::friendlyName(file, text, true));
  EXPECT_EQ(text, QString(QChar(1)) + "Studio");
  ASSERT_TRUE(GmMBDFPreset::effectName(file, text));
  EXPECT_EQ(text, "MIC EFFECT");
  QByteArray read;
  ASSERT_TRUE(GmMBDFPreset::presetData(file, read));
  EXPECT_EQ(read, second);

  QByteArray third("third");
  // Taken after the second save, which changed this block. savePreset must leave it alone and
  // replace only the data.
  const QByteArray info = blockOf(file, "#PRESET INFO", "General");
  ASSERT_TRUE(GmMBDFPreset::savePreset(file, third));
  EXPECT_EQ(blockOf(file, "#PRESET INFO", "General"), info);
  ASSERT_TRUE(GmMBDFPreset::presetData(file, read));
  EXPECT_EQ(read, third);

  // A vendor preset's new name: effect name and version kept, attribute 1.
  ASSERT_TRUE(GmMBDFPreset::setFriendlyName(file, "Vendor", true));
  const QByteArray renamed = blockOf(file, "#PRESET INFO", "General");
  EXPECT_EQ(renamed.left(68), info.left(68));
  EXPECT_EQ(renamed.mid(68), bytes({1, 0}) + zeros(6) + be32(7) + bytes({1}) + field("Vendor", 8));
  EXPECT_EQ(blockOf(file, "#PRESET DATA", "ChunkData"), "Comp" + zeros(4) + third);
  EXPECT_EQ(blockOf(file, "#VELMOR MBDF", "Preset"), header);
  // A save takes an empty name to mean the stored one, but a rename to an empty name is refused.
  EXPECT_FALSE(GmMBDFPreset::setFriendlyName(file, "", false));

  QByteArray scene("scene");
  const QString backup = path("all.qk20");
  ASSERT_TRUE(GmMBDFPreset::saveBackup(backup, scene));
  // A new backup file gets a new UUID, while saving over an existing one keeps the header and with
  // it the UUID.
  const QByteArray backupHeader = blockOf(backup, "#VELMOR MBDF", "Backup");
  QByteArray newScene("new scene");
  ASSERT_TRUE(GmMBDFPreset::saveBackup(backup, newScene));
  EXPECT_EQ(blockOf(backup, "#VELMOR MBDF", "Backup"), backupHeader);
  ASSERT_TRUE(GmMBDFPreset::backupData(backup, read));
  EXPECT_EQ(read, newScene);
  EXPECT_EQ(entriesOf(dir.path()), (QStringList{"Studio.qkpreset", "all.qk20"}));
}

TEST_F(PresetFilesOverQK20, ACopyIntoAMissingFolderIsAUserPresetNamedByItsFile) {
  QByteArray data("vendor bytes");
  const QString source = path("Vendor.qkpreset");
  ASSERT_TRUE(GmMBDFPreset::saveCustomPreset(source, "Vendor", "MIC INPUT", data, 1, 0));
  const QByteArray sourceBytes = readFile(source);
  for (bool copyFlag : {true, false}) {
    // The flag gives new/sub1 and then new/sub0. Neither exists yet, so copyFile has to make the
    // folders.
    const QString target = path(QString("new/sub%1/Copy.v2.qkpreset").arg(copyFlag));
    ASSERT_TRUE(GmMBDFPreset::copyFile(source, target, "Copied", copyFlag));
    const QByteArray header = blockOf(target, "#VELMOR MBDF", "Preset");
    EXPECT_EQ(header.left(80), blockOf(source, "#VELMOR MBDF", "Preset").left(80));
    // The UUID becomes the file name up to its first dot, so Copy and not Copy.v2.
    EXPECT_EQ(header.mid(80), field("Copy", 36));
    EXPECT_EQ(blockOf(target, "#FILE", "Property"), blockOf(source, "#FILE", "Property"));
    const QByteArray info = blockOf(target, "#PRESET INFO", "General");
    EXPECT_EQ(info.left(68), blockOf(source, "#PRESET INFO", "General").left(68));
    EXPECT_EQ(info.mid(68), bytes({2, 0}) + zeros(6) + be32(7) + bytes({2}) + field("Copied", 8));
    EXPECT_EQ(blockOf(target, "#PRESET DATA", "ChunkData"),
              "Comp" + bytes({copyFlag ? 1 : 0}) + zeros(3) + data);
  }
  // Onto an existing target: refused, both files as they were.
  const QString existing = path("new/sub1/Copy.v2.qkpreset");
  const QByteArray existingBytes = readFile(existing);
  EXPECT_FALSE(GmMBDFPreset::copyFile(source, existing, "Again", false));
  EXPECT_EQ(readFile(existing), existingBytes);
  EXPECT_EQ(readFile(source), sourceBytes);
}

TEST_F(PresetFilesOverQK20, ARenameWritesANewHeaderAndRemovesTheOldFileOnlyOnSuccess) {
  QByteArray data("bytes");
  const QString oldPath = path("Old.qkpreset");
  const QString taken = path("Taken.qkpreset");
  ASSERT_TRUE(GmMBDFPreset::saveCustomPreset(oldPath, "Old", "MONITOR EQ", data, 2, 0));
  ASSERT_TRUE(writeFile(taken, "taken"));
  const QByteArray oldBytes = readFile(oldPath);
  EXPECT_FALSE(GmMBDFPreset::renameFile(oldPath, taken, "new-uuid"));
  EXPECT_EQ(readFile(oldPath), oldBytes);
  EXPECT_EQ(readFile(taken), "taken");

  const QString newPath = path("New.qkpreset");
  ASSERT_TRUE(GmMBDFPreset::renameFile(oldPath, newPath, "new-uuid"));
  EXPECT_FALSE(QFile::exists(oldPath));
  const QByteArray renamed = readFile(newPath);
  // The first block ends at byte 152. Only that part is written anew; the rest, with the creation
  // stamp and the display name Old, is carried over unchanged.
  const qsizetype headerEnd = 36 + 116;
  EXPECT_EQ(renamed.left(headerEnd), block("#VELMOR MBDF", "Preset",
                                           field("QK", 64) + bytes({2, 10, 0, 0}) + be32(kQK20) +
                                               zeros(8) + field("new-uuid", 36)));
  EXPECT_EQ(renamed.mid(headerEnd), oldBytes.mid(headerEnd));
}

// The folder is checked as well as the answers, because a target opened before the refusal would
// leave an empty file behind.
TEST_F(PresetFilesOverQK20, EmptyDataCreatesNothing) {
  QByteArray empty;
  EXPECT_FALSE(GmMBDFPreset::saveCustomPreset(path("a.qkpreset"), "a", "MIC INPUT", empty, 2, 0));
  EXPECT_FALSE(GmMBDFPreset::saveBackup(path("a.qk20"), empty));
  EXPECT_TRUE(entriesOf(dir.path()).isEmpty());
}

TEST_F(PresetFiles, WithoutABridgeEveryWriterAnswersFalseAndTouchesNoFile) {
  const QString preset = path("Studio.qkpreset");
  const QString backup = path("all.qk20");
  // Both files come from the test's own helpers, as the writers can't make any without a bridge.
  ASSERT_TRUE(writeFile(preset, presetFile("Studio", "bytes")));
  ASSERT_TRUE(writeFile(backup, block("#VELMOR MBDF", "Backup", zeros(116))));
  QByteArray data("new");
  const QString fresh = path("fresh.qkpreset");
  EXPECT_FALSE(GmMBDFPreset::saveCustomPreset(preset, "n", "MIC INPUT", data, 2, 0));
  EXPECT_FALSE(GmMBDFPreset::saveCustomPreset(fresh, "n", "MIC INPUT", data, 2, 0));
  EXPECT_FALSE(GmMBDFPreset::saveExistingCustomPreset(preset, "n", "MIC INPUT", data, 2, 0));
  EXPECT_FALSE(GmMBDFPreset::savePreset(preset, data));
  EXPECT_FALSE(GmMBDFPreset::setFriendlyName(preset, "n", false));
  EXPECT_FALSE(GmMBDFPreset::saveBackup(backup, data));
  EXPECT_FALSE(GmMBDFPreset::saveBackup(path("fresh.qk20"), data));
  EXPECT_FALSE(GmMBDFPreset::saveExistingBackup(backup, data));
  EXPECT_FALSE(GmMBDFPreset::copyFile(preset, path("sub/copy.qkpreset"), "n", true));
  EXPECT_FALSE(GmMBDFPreset::renameFile(preset, fresh, "u"));
  EXPECT_EQ(entriesOf(dir.path()), (QStringList{"Studio.qkpreset", "all.qk20"}));
  EXPECT_EQ(readFile(preset), presetFile("Studio", "bytes"));
  EXPECT_EQ(readFile(backup), block("#VELMOR MBDF", "Backup", zeros(116)));
}

TEST_F(PresetFiles, WithoutABoundDeviceTheHeaderHasNoProductAndNoVersion) {
  // A bridge alone is enough for the writers to succeed. What they would ask the device for is
  // stored as zeros.
  startBridge();
  const QString oldPath = path("Old.qkpreset");
  ASSERT_TRUE(writeFile(oldPath, presetFile("Old", "bytes")));
  ASSERT_TRUE(GmMBDFPreset::renameFile(oldPath, path("New.qkpreset"), "u"));
  const QByteArray header = blockOf(path("New.qkpreset"), "#VELMOR MBDF", "Preset");
  EXPECT_EQ(header, field("QK", 64) + zeros(4) + be32(0) + zeros(8) + field("u", 36));
  QByteArray data("x");
  ASSERT_TRUE(GmMBDFPreset::saveCustomPreset(path("Fresh.qkpreset"), "F", "MIC INPUT", data, 2, 0));
  // Bytes 64 to 71 are the version and the product number, four bytes each. The information block
  // holds the version at 64 too.
  EXPECT_EQ(blockOf(path("Fresh.qkpreset"), "#VELMOR MBDF", "Preset").mid(64, 8), zeros(8));
  EXPECT_EQ(blockOf(path("Fresh.qkpreset"), "#PRESET INFO", "General").mid(64, 4), zeros(4));
}

}  // namespace
}  // namespace apptest
