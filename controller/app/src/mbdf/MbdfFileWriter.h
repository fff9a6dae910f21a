#pragma once
// Writes whole block files: a new file created only where none exists, or an
// existing one rewritten through a temporary name so that a failure leaves it
// exactly as it was.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>
#include <vector>

// One block of a file being written: built data, or none for a block kept
// unchanged from the source file.
struct MbdfBlock {
  QString tag1;
  QString tag2;
  std::optional<QByteArray> data;
};

class MbdfFileWriter {
 public:
  // Exclusive creation; kept blocks are found in source. A failure removes
  // the partly written file and never touches one that was there before.
  static bool create(const QString& path, QFile* source, const std::vector<MbdfBlock>& blocks);
  // The file moves to path + "." + "hhmmss" (local time), the new one is
  // written at its own path from it, and the temporary file goes; on any
  // failure the new file goes and the old one gets its name back.
  static bool rewrite(const QString& path, const std::vector<MbdfBlock>& blocks);

 private:
  static bool writeBlocks(QFile& target, QFile* source, const std::vector<MbdfBlock>& blocks);
};
