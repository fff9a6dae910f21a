/*
 * Reads and writes the tagged blocks a file is made of. chunkBlock is the single step through a
 * file; findChunk and isWhole rewind to the start and repeat it until a match, a damaged block or
 * the end, so both move the position of the file they are given. writeChunkBlock produces the same
 * layout at the current position.
 */
#include "GmMBDF.h"

#include "BinaryAccessor.h"

namespace {

// The block's tag field up to its first zero byte, at most 12 bytes.
QByteArray tagOf(const char* field) {
  return QByteArray(field, qsizetype(qstrnlen(field, GmMBDF::kTag1Size)));
}

bool tagMatches(const char* field, const QString& requested) {
  // The stored tag is the prefix, not the requested one, so an empty stored tag matches any
  // request.
  return requested.toUtf8().startsWith(tagOf(field));
}

void putTag(QByteArray& buffer, int offset, int fieldSize, const QString& tag) {
  const QByteArray bytes = tag.toUtf8().left(fieldSize);
  buffer.replace(offset, bytes.size(), bytes);
}

}  // namespace

GmMBDF::GmMBDF(QObject* parent) : QObject(parent) {}

QByteArray GmMBDF::chunkBlock(QFile& file) {
  QByteArray block = file.read(kHeaderSize);
  if (block.size() < kHeaderSize) return QByteArray();
  // The 64-bit type keeps 4-byte lengths from 2 GiB up positive in the comparison below.
  const qint64 length = BinaryAccessor::getUInt(
      reinterpret_cast<const uint8_t*>(block.constData()) + kLengthOffset, 4, true);
  // An imported file may claim gigabytes: nothing is allocated beyond what
  // the file holds.
  if (length > file.size() - file.pos()) return QByteArray();
  const QByteArray data = file.read(length);
  if (data.size() != length) return QByteArray();
  block.append(data);
  return block;
}

bool GmMBDF::findChunk(QFile& file, const QString& tag1, const QString& tag2, QByteArray& data) {
  if (!file.seek(0)) return false;
  while (!file.atEnd()) {
    const QByteArray block = chunkBlock(file);
    // A short or overlong block leaves no known start for the next one.
    if (block.isEmpty()) return false;
    if (tagMatches(block.constData(), tag1) && tagMatches(block.constData() + kTag1Size, tag2)) {
      data = block.mid(kHeaderSize);
      return true;
    }
  }
  return false;
}

bool GmMBDF::isWhole(QFile& file) {
  if (!file.seek(0)) return false;
  QByteArray last;
  while (!file.atEnd()) {
    last = chunkBlock(file);
    if (last.isEmpty()) return false;
  }
  // Only the last block counts: "#END" followed by another block is not whole, nor is an empty
  // file.
  return !last.isEmpty() && tagOf(last.constData()) == "#END";
}

int GmMBDF::writeChunkBlock(QFile& file, const QString& tag1, const QString& tag2,
                            QByteArray& data) {
  // Zero filling supplies the tag padding and the reserved bytes.
  QByteArray buffer(kHeaderSize + data.size(), '\0');
  putTag(buffer, 0, kTag1Size, tag1);
  putTag(buffer, kTag1Size, kTag2Size, tag2);
  BinaryAccessor::setUInt(reinterpret_cast<uint8_t*>(buffer.data()) + kLengthOffset, 4,
                          uint32_t(data.size()), true);
  buffer.replace(kHeaderSize, data.size(), data);
  return int(file.write(buffer));
}

void GmMBDF::fromVerASCIIToBinary(const char* text, int textLength, char* out, int outLength) {
  if (text == nullptr || out == nullptr || textLength < 1 || outLength < 1) return;
  int stored = 0;
  // Kept modulo 256 as it is read, so a digit run of any length fits.
  unsigned group = 0;
  bool digits = false;
  for (int i = 0; i < textLength && stored < outLength; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      // Reducing at each digit gives the same low byte as reducing at the end: 300 runs through 3
      // and 30 to 300 & 0xFF = 44.
      group = (group * 10 + unsigned(c - '0')) & 0xFF;
      digits = true;
    } else if (c == '.') {
      out[stored++] = char(group);
      group = 0;
      digits = false;
    }
  }
  // The last group has no dot behind it to store it; after a trailing dot nothing is left over.
  if (digits && stored < outLength) out[stored] = char(group);
}
