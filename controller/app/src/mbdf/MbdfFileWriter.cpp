#include "MbdfFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>

#include "GmMBDF.h"

namespace {

const QString kTemporarySuffix = QStringLiteral(".tmp");

QString temporaryFor(const QString& path) {
  return path + kTemporarySuffix;
}

QByteArray native(const QString& path) {
  return QFile::encodeName(path);
}

// The new name itself is durable only once its folder is synced.
void syncFolderOf(const QString& path) {
  const int folder = ::open(native(QFileInfo(path).absolutePath()).constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  ::fsync(folder);
  ::close(folder);
}

// Gives the finished temporary file the target's name only when no file has
// it; on a file system without hard links, after a check instead.
bool linkExclusively(const QString& temporary, const QString& path) {
  if (::link(native(temporary).constData(), native(path).constData()) == 0) {
    QFile::remove(temporary);
    return true;
  }
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return false;
  return !QFileInfo::exists(path) &&
         std::rename(native(temporary).constData(), native(path).constData()) == 0;
}

bool isWhole(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) && GmMBDF::isWhole(file);
}

}  // namespace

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

bool MbdfFileWriter::writeTemporary(const QString& temporary, QFile* source,
                                    const std::vector<MbdfBlock>& blocks) {
  // What a cut write left under this name is incomplete.
  QFile::remove(temporary);
  QFile target(temporary);
  if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
  const bool written = writeBlocks(target, source, blocks) && ::fsync(target.handle()) == 0;
  target.close();
  if (!written) QFile::remove(temporary);
  return written;
}

bool MbdfFileWriter::create(const QString& path, QFile* source,
                            const std::vector<MbdfBlock>& blocks) {
  if (QFileInfo::exists(path)) return false;
  const QString temporary = temporaryFor(path);
  if (!writeTemporary(temporary, source, blocks)) return false;
  if (!linkExclusively(temporary, path)) {
    QFile::remove(temporary);
    return false;
  }
  syncFolderOf(path);
  return true;
}

bool MbdfFileWriter::rewrite(const QString& path, const std::vector<MbdfBlock>& blocks) {
  QFile old(path);
  if (!old.open(QIODevice::ReadOnly)) return false;
  const QString temporary = temporaryFor(path);
  const bool written = writeTemporary(temporary, &old, blocks);
  old.close();
  if (!written) return false;
  if (std::rename(native(temporary).constData(), native(path).constData()) != 0) {
    QFile::remove(temporary);
    return false;
  }
  syncFolderOf(path);
  return true;
}

void MbdfFileWriter::recoverLeftovers(const QString& folder, const QString& suffix) {
  if (folder.isEmpty()) return;
  const QRegularExpression movedAway(
      QStringLiteral("^(.+%1)\\.[0-9]{6}$").arg(QRegularExpression::escape(suffix)));
  QStringList leftovers;
  QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (files.hasNext()) leftovers.append(files.next());
  // Name order, so that of several moved-away copies the first whole one wins.
  leftovers.sort();
  for (const QString& path : leftovers) {
    if (path.endsWith(suffix + kTemporarySuffix)) {
      QFile::remove(path);
      continue;
    }
    const QRegularExpressionMatch match = movedAway.match(path);
    if (!match.hasMatch()) continue;
    const QString original = match.captured(1);
    if (!isWhole(original) && isWhole(path) &&
        std::rename(native(path).constData(), native(original).constData()) == 0)
      continue;
    QFile::remove(path);
  }
}
