#include "MbdfFileWriter.h"

#include <QLocale>
#include <QTime>

#include "GmMBDF.h"

bool MbdfFileWriter::writeBlocks(QFile& target, QFile* source,
                                 const std::vector<MbdfBlock>& blocks) {
  for (const MbdfBlock& block : blocks) {
    QByteArray data;
    if (block.data) {
      data = *block.data;
    } else if (source == nullptr || !GmMBDF::findChunk(*source, block.tag1, block.tag2, data)) {
      return false;
    }
    // A short write is as much a failure as an error.
    if (GmMBDF::writeChunkBlock(target, block.tag1, block.tag2, data) !=
        GmMBDF::kHeaderSize + data.size())
      return false;
  }
  // Buffered bytes that cannot be written show only here.
  return target.flush();
}

bool MbdfFileWriter::create(const QString& path, QFile* source,
                            const std::vector<MbdfBlock>& blocks) {
  QFile target(path);
  if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
  const bool written = writeBlocks(target, source, blocks);
  target.close();
  if (!written) target.remove();
  return written;
}

bool MbdfFileWriter::rewrite(const QString& path, const std::vector<MbdfBlock>& blocks) {
  const QString temporary = path + QLatin1Char('.') +
                            QLocale::c().toString(QTime::currentTime(), QStringLiteral("hhmmss"));
  // Refuses an existing temporary name: nothing has changed yet.
  if (!QFile::rename(path, temporary)) return false;
  QFile old(temporary);
  QFile target(path);
  bool created = false;
  bool written = false;
  if (old.open(QIODevice::ReadOnly)) {
    created = target.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    written = created && writeBlocks(target, &old, blocks);
  }
  old.close();
  target.close();
  if (written) {
    QFile::remove(temporary);
    return true;
  }
  if (created) target.remove();
  QFile::rename(temporary, path);
  return false;
}
