// Arbitrary file bytes through the block container, the preset and backup
// readers, and the writers that take such a file as their source: renaming
// inside it, its data rewritten, a copy and a move of it. A writer that
// answers false leaves the folder exactly as it was; one that answers true
// leaves a whole file the readers accept, and nothing else of its work.

#include <GmMBDF.h>
#include <GmMBDFPreset.h>
#include <ParameterModelBridge.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Both objects are made once in LLVMFuzzerInitialize and kept until the process ends, so every
// input shares them.
QCoreApplication* application = nullptr;
ParameterModelBridge* bridge = nullptr;

// Aborts rather than returns, since the fuzzer records an input as failing when the process dies.
// It also holds in builds where assert is compiled out.
void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "writer check failed: %s\n", what);
  std::abort();
}

// True only if the file opened and took all the bytes; a partial write counts as a failure.
bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile out(path);
  return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, the same as one without bytes.
QByteArray readFile(const QString& path) {
  QFile in(path);
  return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Every file below the folder with its bytes, and every folder (its name
// with a slash).
QMap<QString, QByteArray> contentOf(const QString& folder) {
  QMap<QString, QByteArray> content;
  const QDir dir(folder);
  // Hidden entries are listed too, so a leftover with a leading dot is noticed. Without
  // NoDotAndDotDot the recursion would enter the folder itself and its parent.
  for (const QString& name :
       dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
    const QString path = dir.filePath(name);
    if (QFileInfo(path).isDir()) {
      // The folder gets an entry of its own, so even an empty one left behind changes the result.
      // A copy into a new folder gives "new/" and "new/copy.qkpreset".
      content[name + QLatin1Char('/')] = QByteArray();
      const QMap<QString, QByteArray> inner = contentOf(path);
      for (auto it = inner.begin(); it != inner.end(); ++it)
        content[name + QLatin1Char('/') + it.key()] = it.value();
    } else {
      content[name] = readFile(path);
    }
  }
  return content;
}

// False also when the file cannot be opened, so a written file that has vanished or is unreadable
// fails the check.
bool isWhole(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) && GmMBDF::isWhole(file);
}

// One writer under test. The write step gets the source file, which holds the fuzzer's bytes, and
// the folder around it; its answer decides whether the folder must be unchanged or the accepted
// step must hold. The name is what a failed check prints.
struct WriterCase {
  const char* name;
  std::function<bool(const QString& source, const QString& folder)> write;
  // Given a true answer: the file the writer left, read back.
  std::function<bool(const QString& folder)> accepted;
};

// Drives the readers over one file and ignores their answers: for arbitrary bytes a refusal is as
// good as a result, and only a crash, a hang or a sanitizer report counts.
void readAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  // Ends at the first empty block, so it relies on chunkBlock moving forward or answering empty on
  // malformed lengths.
  while (!GmMBDF::chunkBlock(file).isEmpty()) {
  }
  static const char* const kTags[][2] = {
      {block1_Tag1, block1_Tag2},       {block1_Tag1_bk, block1_Tag2_bk},
      {block2_Tag1, block2_Tag2},       {block3_Tag1, block3_Tag2},
      {block4_Tag1, block4_Tag2},       {block5_Tag1, block5_Tag2},
      {block6_Tag1, block6_Tag2},       {block3_Tag1_bk, block3_Tag2_bk},
      {block4_Tag1_bk, block4_Tag2_bk},
  };
  // The searches share the file object the loop above has already read from, so they start from
  // wherever it stopped.
  for (const auto& tags : kTags) {
    QByteArray found;
    GmMBDF::findChunk(file, QString::fromUtf8(tags[0]), QString::fromUtf8(tags[1]), found);
  }
  // The readers below take the path instead of the open file, so this handle is given up first.
  file.close();
  QByteArray bytes;
  QString text;
  char attribute = 0;
  GmMBDFPreset::presetData(path, bytes);
  GmMBDFPreset::backupData(path, bytes);
  GmMBDFPreset::friendlyName(path, text, false);
  GmMBDFPreset::friendlyName(path, text, true);
  GmMBDFPreset::friendNameAttribute(path, attribute);
  GmMBDFPreset::effectName(path, text);
  GmMBDFPreset::isEffectPreset(path, QStringLiteral("MIC INPUT"));
  GmMBDFPreset::uuid(path, text);
}

}  // namespace

// libFuzzer calls this once before the first input. The application object has to exist before the
// Qt code that follows, and the bridge gets its version before any writer runs.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  application = new QCoreApplication(*argc, *argv);
  bridge = new ParameterModelBridge;
  bridge->setAppVersion(QStringLiteral("2.0.0.32"));
  return 0;
}

// Writes the input to a file, runs the readers over it, then gives each writer a fresh copy of the
// same bytes and checks the folder afterwards. An input is skipped with 0 when the disk refuses a
// file or folder, because that says nothing about the code under test.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One temporary folder serves all inputs, so its contents are overwritten or removed on each run
  // rather than assumed absent.
  static QTemporaryDir dir;
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString path = dir.filePath(QStringLiteral("input.qkpreset"));
  if (!writeFile(path, input)) return 0;
  readAll(path);

  // These are static so that the lambdas below without a capture can use them. The length is given
  // explicitly, as the bytes are data and not text.
  static QByteArray deviceBytes("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9);
  static const QString kName = QStringLiteral("Fuzzed name");
  static const QString kUuid = QStringLiteral("6f1c2d3e-4a5b-4c6d-8e7f-8091a2b3c4d5");
  const auto file = [](const QString& folder, const char* name) {
    return folder + QLatin1Char('/') + QLatin1String(name);
  };
  // The table is rebuilt for each input because its lambdas capture local names by reference; they
  // must not outlive this call.
  const WriterCase cases[] = {
      {"set-friendly-name",
       [](const QString& source, const QString&) {
         return GmMBDFPreset::setFriendlyName(source, kName, false);
       },
       [&](const QString& folder) {
         QString name;
         return GmMBDFPreset::friendlyName(file(folder, "source.qkpreset"), name, false) &&
                name == kName;
       }},
      {"preset data rewritten",
       [](const QString& source, const QString&) {
         return GmMBDFPreset::savePreset(source, deviceBytes);
       },
       [&](const QString& folder) {
         QByteArray stored;
         return GmMBDFPreset::presetData(file(folder, "source.qkpreset"), stored) &&
                stored == deviceBytes;
       }},
      {"custom preset saved anew",
       [](const QString& source, const QString&) {
         return GmMBDFPreset::saveCustomPreset(source, kName, QStringLiteral("GAME EFFECT"),
                                               deviceBytes, 2, 0);
       },
       [&](const QString& folder) {
         QByteArray stored;
         QString name;
         return GmMBDFPreset::presetData(file(folder, "source.qkpreset"), stored) &&
                stored == deviceBytes &&
                GmMBDFPreset::friendlyName(file(folder, "source.qkpreset"), name, false) &&
                name == kName;
       }},
      {"backup rewritten",
       [](const QString& source, const QString&) {
         return GmMBDFPreset::saveExistingBackup(source, deviceBytes);
       },
       [&](const QString& folder) {
         QByteArray stored;
         return GmMBDFPreset::backupData(file(folder, "source.qkpreset"), stored) &&
                stored == deviceBytes;
       }},
      {"copy",
       [&](const QString& source, const QString& folder) {
         // The folder "new" does not exist yet, so a true answer means that the writer made it,
         // and a false one that no trace of it remains.
         return GmMBDFPreset::copyFile(source, file(folder, "new/copy.qkpreset"), kName, true);
       },
       [&](const QString& folder) {
         QString name;
         QString uuid;
         return GmMBDFPreset::friendlyName(file(folder, "new/copy.qkpreset"), name, false) &&
                name == kName && GmMBDFPreset::uuid(file(folder, "new/copy.qkpreset"), uuid) &&
                uuid.startsWith(QLatin1String("copy"));
       }},
      {"rename",
       [&](const QString& source, const QString& folder) {
         return GmMBDFPreset::renameFile(source, file(folder, "moved.qkpreset"), kUuid);
       },
       [&](const QString& folder) {
         QString uuid;
         // A move must also take the old file away; a copy under the new name alone would not
         // pass.
         return !QFileInfo::exists(file(folder, "source.qkpreset")) &&
                GmMBDFPreset::uuid(file(folder, "moved.qkpreset"), uuid) && uuid == kUuid;
       }},
      {"rename to its own name",
       [](const QString& source, const QString&) {
         // Source and target are the same path here, so a writer that removed the source after
         // writing would lose the file; the check reads it back under its old name.
         return GmMBDFPreset::renameFile(source, source, kUuid);
       },
       [&](const QString& folder) {
         QString uuid;
         return GmMBDFPreset::uuid(file(folder, "source.qkpreset"), uuid) && uuid == kUuid;
       }},
  };
  for (const WriterCase& c : cases) {
    const QString folder = dir.filePath(QStringLiteral("writer"));
    // Each case starts from an empty folder with only the source in it, so no writer sees what the
    // one before it left.
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder)) return 0;
    const QString source = file(folder, "source.qkpreset");
    if (!writeFile(source, input)) return 0;
    const QMap<QString, QByteArray> before = contentOf(folder);
    if (!c.write(source, folder)) {
      // Compares names, bytes and subfolders, so a changed source, a stray temporary file or a new
      // empty folder all fail.
      require(contentOf(folder) == before, c.name);
      continue;
    }
    require(c.accepted(folder), c.name);
    // Every file the writer wrote is whole; no temporary file is left.
    const QMap<QString, QByteArray> after = contentOf(folder);
    for (auto it = after.begin(); it != after.end(); ++it) {
      // Folders have no bytes to check, and entries with the same bytes as before are passed over:
      // the source beside a copy is still the raw input, not the writer's work.
      if (it.key().endsWith(QLatin1Char('/')) || before.value(it.key()) == it.value()) continue;
      require(!it.key().endsWith(QLatin1String(".tmp")), c.name);
      require(isWhole(folder + QLatin1Char('/') + it.key()), c.name);
    }
  }
  return 0;
}
