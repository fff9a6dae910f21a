// A rewrite that fails leaves the file as it was under its own name and no
// temporary file behind; a creation that fails leaves no target.

#include <GmMBDFPreset.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QLocale>
#include <QTemporaryDir>
#include <functional>

#include "BridgeRig.h"
#include "FileSizeLimit.h"
#include "MbdfBytes.h"
#include "WithoutFileRights.h"

namespace apptest {
namespace {

// Makes writes fail in different ways and checks that the preset file and its folder come out
// unchanged. The fixture starts a bridge without a device, which is all the writers need, so a
// failure comes from the file or the folder. expectUntouched covers failures caused by the file's
// content; the tests on a read-only folder and a write error set up their own conditions. Two
// tests cover rewrites that succeed, among leftovers of earlier writes and in a clean folder.
class FailedRewrite : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    startBridge();
    file = dir.filePath("Studio.qkpreset");
  }
  void TearDown() override {
    // A test may leave the folder at 0500, even when an assertion ends it early. Without write
    // permission QTemporaryDir could not delete the files in it.
    chmod(dir.path().toLocal8Bit().constData(), 0700);
    BridgeTest::TearDown();
  }

  // The operation fails and leaves the folder and the file as they were.
  void expectUntouched(const QByteArray& content, const std::function<bool()>& operation) {
    ASSERT_TRUE(writeFile(file, content));
    // Listed after the file is written and before the operation, so a leftover temporary file or a
    // new target shows up as a difference.
    const QStringList entries = entriesOf(dir.path());
    EXPECT_FALSE(operation());
    EXPECT_EQ(entriesOf(dir.path()), entries);
    EXPECT_EQ(readFile(file), content);
  }

  QTemporaryDir dir;
  QString file;
  QByteArray data{"new bytes"};
};

TEST_F(FailedRewrite, AFileLackingTheBlockItKeeps) {
  const QByteArray full = presetFile("Studio", "old");
  // Without its chunk list (the fourth block).
  const QByteArray lacking =
      full.left(36 + 116 + 36 + 92 + 36 + 89) + full.mid(36 + 116 + 36 + 92 + 36 + 89 + 48);
  ASSERT_EQ(lacking.size(), full.size() - 48);
  expectUntouched(lacking, [&] { return GmMBDFPreset::savePreset(file, data); });
  expectUntouched(lacking, [&] {
    return GmMBDFPreset::saveExistingCustomPreset(file, "n", "MIC INPUT", data, 2, 0);
  });
  expectUntouched(lacking, [&] { return GmMBDFPreset::setFriendlyName(file, "n", false); });
  expectUntouched(presetFile("Studio", "old"),
                  [&] { return GmMBDFPreset::saveExistingBackup(file, data); });
}

TEST_F(FailedRewrite, WhatCutWritesLeftStopsNoRewrite) {
  // The names an older writer moved the file to, and a cut write's
  // temporary file, which the next write takes over.
  const QDateTime now = QDateTime::currentDateTime();
  QStringList entries{"Studio.qkpreset"};
  // Blocks the names for this second and the next four, so the rewrite meets a taken name even if
  // the clock ticks on before it runs.
  for (int second = 0; second < 5; ++second) {
    const QString stamp = QLocale::c().toString(now.addSecs(second).time(), "hhmmss");
    ASSERT_TRUE(writeFile(file + "." + stamp, "blocker"));
    entries.append("Studio.qkpreset." + stamp);
  }
  ASSERT_TRUE(writeFile(file + ".tmp", "cut"));
  ASSERT_TRUE(writeFile(file, presetFile("Studio", "old")));
  EXPECT_TRUE(GmMBDFPreset::savePreset(file, data));
  // Across midnight the stamps run from 235959 to 000000, so the order of appending is not always
  // the sorted one. The .tmp file is missing from the list because the rewrite uses it up.
  entries.sort();
  EXPECT_EQ(entriesOf(dir.path()), entries);
  EXPECT_EQ(readFile(file), presetFile("Studio", data));
}

TEST_F(FailedRewrite, AReadOnlyFolder) {
  const QByteArray content = presetFile("Studio", "old");
  ASSERT_TRUE(writeFile(file, content));
  ASSERT_EQ(chmod(dir.path().toLocal8Bit().constData(), 0500), 0);
  // A process running as root ignores the folder's mode, so the rights are dropped after chmod,
  // and the probe below proves that the refusal works.
  WithoutFileRights unprivileged;
  ASSERT_FALSE(writeFile(dir.filePath("probe"), "x")) << "the folder must refuse new files";
  EXPECT_FALSE(GmMBDFPreset::savePreset(file, data));
  EXPECT_EQ(entriesOf(dir.path()), QStringList{"Studio.qkpreset"});
  EXPECT_EQ(readFile(file), content);
}

TEST_F(FailedRewrite, AWriteError) {
  const QByteArray content = presetFile("Studio", "old");
  ASSERT_TRUE(writeFile(file, content));
  {
    // The header block alone takes 152 bytes, so both writes break off partway. The inner scope
    // ends the limit before the checks.
    FileSizeLimit limit(100);
    EXPECT_FALSE(GmMBDFPreset::savePreset(file, data));
    EXPECT_FALSE(GmMBDFPreset::copyFile(file, dir.filePath("Copy.qkpreset"), "c", false));
  }
  EXPECT_EQ(entriesOf(dir.path()), QStringList{"Studio.qkpreset"});
  EXPECT_EQ(readFile(file), content);
}

TEST_F(FailedRewrite, AShortInformationBlockIsNeitherRenamedNorCopied) {
  // 78 bytes: the old reading took them and made the rest up.
  QByteArray content =
      block("#VELMOR MBDF", "Preset", zeros(116)) + block("#FILE", "Property", zeros(92)) +
      block("#PRESET INFO", "General", field("MIC INPUT", 78)) +
      block("#PRESET DATA", "ChunkList", "Plst" + be32(1) + zeros(4)) +
      block("#PRESET DATA", "ChunkData", "Comp" + zeros(4) + "x") + block("#END", "", "");
  expectUntouched(content, [&] { return GmMBDFPreset::setFriendlyName(file, "n", false); });
  expectUntouched(content, [&] {
    return GmMBDFPreset::copyFile(file, dir.filePath("sub/Copy.qkpreset"), "n", false);
  });
}

TEST_F(FailedRewrite, ASuccessfulRewriteLeavesNoTemporaryFile) {
  ASSERT_TRUE(writeFile(file, presetFile("Studio", "old")));
  ASSERT_TRUE(GmMBDFPreset::savePreset(file, data));
  EXPECT_EQ(entriesOf(dir.path()), QStringList{"Studio.qkpreset"});
  EXPECT_EQ(readFile(file), presetFile("Studio", data));
}

}  // namespace
}  // namespace apptest
