#pragma once
// Writes whole block files so that a writer cut at any byte (killed, the disk
// full, the power gone) leaves the old file or the new one whole under its
// name: the blocks go into a temporary file beside the target, which is
// flushed and synced before it takes the target's name in one step.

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
  // Exclusive creation; kept blocks are found in source. A failure leaves no
  // target and never touches one that was there before.
  static bool create(const QString& path, QFile* source, const std::vector<MbdfBlock>& blocks);
  // The new file is written from the old one and replaces it; on any failure
  // the old one stays as it was.
  static bool rewrite(const QString& path, const std::vector<MbdfBlock>& blocks);

  // Tidies what cut writes left in folder and below, for files whose names
  // end with suffix: temporary files go; a file moved away under the older
  // "<name>.hhmmss" form gets its name back when the file now there is not
  // whole, and goes otherwise.
  static void recoverLeftovers(const QString& folder, const QString& suffix);

 private:
  static bool writeBlocks(QFile& target, QFile* source, const std::vector<MbdfBlock>& blocks);
  static bool writeTemporary(const QString& temporary, QFile* source,
                             const std::vector<MbdfBlock>& blocks);
};
