// app_mbdf_seeds <folder>: preset and backup files as the writers make them
// (new, rewritten, renamed, copied, with names of several lengths), the
// block fuzzer's seeds. A bridge without a mixer stands behind the writers.

#include <GmMBDFPreset.h>
#include <ParameterModelBridge.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

// Exits with 2 on wrong usage, 1 if the folder cannot be made or a writer fails, and 0 once every
// seed is written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: app_mbdf_seeds <folder>\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(folder.path())) return 1;
  // Clears the files directly in the given folder, whatever their type, so seeds of an earlier run
  // do not linger; subfolders stay. Never point it at a folder with files to keep.
  for (const QString& name : folder.entryList(QDir::Files)) folder.remove(name);
  ParameterModelBridge bridge;
  bridge.setAppVersion(QStringLiteral("2.0.0.32"));
  const auto path = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)); };

  QByteArray data("\x01\x02\x03\x04\x05\x06\x07", 7);
  // The &= evaluates its right side even after a failure, so the remaining seeds are still
  // attempted.
  bool written = true;
  written &= GmMBDFPreset::saveCustomPreset(path("short.qkpreset"), "ab", "MIC INPUT", data, 2, 0);
  written &=
      GmMBDFPreset::saveCustomPreset(path("four.qkpreset"), "Abcd", "MONITOR EQ", data, 1, 0);
  written &= GmMBDFPreset::saveCustomPreset(path("utf8.qkpreset"), QString::fromUtf8("\xC3\x84x"),
                                            "GAME EFFECT", data, 2, 0);
  written &=
      GmMBDFPreset::saveCustomPreset(path("rewritten.qkpreset"), "Old", "MIC EFFECT", data, 2, 0);
  written &= GmMBDFPreset::setFriendlyName(path("rewritten.qkpreset"), "Renamed", true);
  // Needs short.qkpreset from above; the rename after it likewise uses up four.qkpreset, which is
  // then found only as moved.qkpreset.
  written &= GmMBDFPreset::copyFile(path("short.qkpreset"), path("copy.qkpreset"), "", true);
  written &= GmMBDFPreset::renameFile(path("four.qkpreset"), path("moved.qkpreset"),
                                      QStringLiteral("6f1c2d3e-4a5b-4c6d-8e7f-8091a2b3c4d5"));
  written &= GmMBDFPreset::saveBackup(path("all.qk20"), data);
  QByteArray scene(300, '\x5A');
  // Replaces the 7 bytes of the backup just saved with 300, so the rewrite has to cope with longer
  // data.
  written &= GmMBDFPreset::saveExistingBackup(path("all.qk20"), scene);
  return written ? 0 : 1;
}
