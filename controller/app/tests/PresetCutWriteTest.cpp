// A preset or backup write cut at any byte (the writer killed there, as a
// full disk or a pulled plug would leave it) leaves the old file or the new
// one whole under its own name, and the restarted store lists exactly the
// presets it had, with nothing left of the cut write.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QMap>
#include <QTemporaryDir>
#include <csignal>
#include <functional>

#include "FileSizeLimit.h"
#include "MbdfBytes.h"
#include "PresetRig.h"

namespace apptest {
namespace {

using Folder = QMap<QString, QByteArray>;

Folder contentOf(const QString& folder) {
  Folder content;
  for (const QString& name : entriesOf(folder)) content[name] = readFile(folder + "/" + name);
  return content;
}

void restore(const QString& folder, const Folder& content) {
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  for (auto it = content.begin(); it != content.end(); ++it)
    ASSERT_TRUE(writeFile(folder + "/" + it.key(), it.value()));
}

// The write fails at its byte limit. True when it ran to its end.
bool writtenBeforeDiskFull(rlim_t limit, const std::function<bool()>& write) {
  const FileSizeLimit cut(limit);
  return write();
}

// The write runs in a child whose files may grow only to limit bytes: its
// first write past that kills it there. True when it ran to its end.
bool writtenUnkilled(rlim_t limit, const std::function<bool()>& write) {
  const pid_t child = fork();
  if (child == 0) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit size{limit, limit};
    setrlimit(RLIMIT_FSIZE, &size);
    _exit(write() ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) {
    ADD_FAILURE() << "no child";
    return true;
  }
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    return false;
  }
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the uncut write failed at limit " << limit;
  return true;
}

// Forking this process costs tens of milliseconds: the writer is killed at
// every this many bytes, and fails as on a full disk at every byte.
constexpr rlim_t kKillStride = 29;

class CutWrite : public PresetStoreTest {
 protected:
  void SetUp() override {
    PresetStoreTest::SetUp();
    startBridge();
    // The store's start installs nothing of its own here.
    GmPreset::setExecutableFolderForTesting(appFolder.path());
  }

  QTemporaryDir appFolder;
};

struct CutCase {
  const char* what;
  // True for a folder of the store, which its start tidies.
  bool inStore;
  std::function<bool(const QString& folder)> write;
};

TEST_F(CutWrite, EveryCutLeavesTheOldOrTheNewFileWholeUnderItsName) {
  const QString presets = userFolder(kGameEffectPath);
  const QString backups = hostFolder("~/Documents");
  QByteArray newBytes(400, 'n');
  const CutCase cases[] = {
      {"a preset saved anew", true,
       [&](const QString& folder) {
         return GmMBDFPreset::saveExistingCustomPreset(folder + "/studio.qkpreset", "",
                                                       "GAME EFFECT", newBytes, 2, 0);
       }},
      {"a preset renamed", true,
       [&](const QString& folder) {
         return store.renameFile(folder + "/studio.qkpreset", "renamed");
       }},
      {"a preset given a new name", true,
       [&](const QString& folder) {
         return GmMBDFPreset::setFriendlyName(folder + "/studio.qkpreset", "Stage", false);
       }},
      {"a backup saved anew", false,
       [&](const QString& folder) {
         return GmMBDFPreset::saveBackup(folder + "/scene.qkbackup", newBytes);
       }},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QString folder = c.inStore ? presets : backups;
    QDir(folder).removeRecursively();
    write(folder, "other.qkpreset", "Other", 2, "GAME EFFECT");
    if (c.inStore) {
      write(folder, "studio.qkpreset", "Studio", 2, "GAME EFFECT", QByteArray(300, 'o'));
    } else {
      QByteArray old(300, 'o');
      ASSERT_TRUE(GmMBDFPreset::saveBackup(folder + "/scene.qkbackup", old));
    }
    const Folder before = contentOf(folder);
    ASSERT_TRUE(c.write(folder));
    const Folder after = contentOf(folder);
    ASSERT_NE(before, after);
    const auto listedWith = [&](const Folder& content) {
      restore(folder, content);
      return fieldOf(store.presetList(GmPreset::PresetType_GameFxUser), "key");
    };
    const QStringList listedBefore = listedWith(before);
    const QStringList listedAfter = listedWith(after);

    // The restarted store sees the old or the new state, nothing between.
    const auto check = [&](rlim_t limit) {
      if (c.inStore) {
        store.installUserPreset();
      } else {
        // The next write of the backup takes the place of what the cut left.
        QFile::remove(folder + "/scene.qkbackup.tmp");
      }
      const Folder now = contentOf(folder);
      EXPECT_TRUE(now == before || now == after)
          << "cut at " << limit << ": " << entriesOf(folder).join(", ").toStdString();
      if (c.inStore) {
        const QStringList listed =
            fieldOf(store.presetList(GmPreset::PresetType_GameFxUser), "key");
        EXPECT_EQ(listed, now == before ? listedBefore : listedAfter) << "cut at " << limit;
      }
    };
    int cuts = 0;
    const auto write = [&] { return c.write(folder); };
    for (rlim_t limit = 0;; ++limit) {
      if (limit % kKillStride == 0) {
        restore(folder, before);
        const bool unkilled = writtenUnkilled(limit, write);
        check(limit);
        if (unkilled) break;
      }
      restore(folder, before);
      const bool whole = writtenBeforeDiskFull(limit, write);
      check(limit);
      if (whole) break;
      ++cuts;
    }
    // Every byte of the new file was a place to cut.
    EXPECT_GE(cuts, 300);
  }
}

TEST_F(CutWrite, TheNextBackupTakesThePlaceOfWhatACutLeft) {
  const QString folder = hostFolder("~/Documents");
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  QByteArray scene(200, 's');
  ASSERT_TRUE(GmMBDFPreset::saveBackup(folder + "/scene.qkbackup", scene));
  ASSERT_FALSE(writtenUnkilled(
      100, [&] { return GmMBDFPreset::saveBackup(folder + "/scene.qkbackup", scene); }));
  EXPECT_EQ(entriesOf(folder), (QStringList{"scene.qkbackup", "scene.qkbackup.tmp"}));
  QByteArray next(250, 't');
  ASSERT_TRUE(GmMBDFPreset::saveBackup(folder + "/scene.qkbackup", next));
  EXPECT_EQ(entriesOf(folder), QStringList{"scene.qkbackup"});
  QByteArray stored;
  ASSERT_TRUE(GmMBDFPreset::backupData(folder + "/scene.qkbackup", stored));
  EXPECT_EQ(stored, next);
}

struct LeftoverCase {
  const char* what;
  bool presetWhole;      // the file under the preset's own name
  bool movedAwayWhole;   // the one an older version moved to "<name>.153012"
  bool expectMovedAway;  // the moved-away file is what stays under the name
};

TEST_F(CutWrite, TheStoresStartTidiesWhatOlderCutWritesLeft) {
  const QString folder = userFolder(kGameEffectPath);
  const LeftoverCase cases[] = {
      {"cut after the old file moved away", false, true, true},
      {"cut before the moved-away file went", true, true, false},
      {"nothing whole but the file itself", true, false, false},
  };
  for (const LeftoverCase& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QByteArray oldFile = presetFile("Studio", "old bytes", "GAME EFFECT");
    const QByteArray newFile = presetFile("Studio", "new bytes", "GAME EFFECT");
    const QString path = folder + "/studio.qkpreset";
    ASSERT_TRUE(writeFile(path, c.presetWhole ? newFile : newFile.left(200)));
    ASSERT_TRUE(writeFile(path + ".153012", c.movedAwayWhole ? oldFile : oldFile.left(150)));
    ASSERT_TRUE(writeFile(path + ".tmp", newFile.left(90)));
    ASSERT_TRUE(writeFile(folder + "/notes.txt.153012", "not ours"));

    store.installUserPreset();
    EXPECT_EQ(entriesOf(folder), (QStringList{"notes.txt.153012", "studio.qkpreset"}));
    EXPECT_EQ(readFile(path), c.expectMovedAway ? oldFile : newFile);
    EXPECT_EQ(fieldOf(store.presetList(GmPreset::PresetType_GameFxUser), "key"),
              QStringList{"Studio"});
  }
}

}  // namespace
}  // namespace apptest
