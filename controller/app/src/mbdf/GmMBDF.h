#pragma once
// Block files: a plain sequence of blocks, each a 36-byte header (tag 1 in 12
// bytes, tag 2 in 16, the big-endian data length at 28, 4 reserved) followed
// by its data, with nothing between blocks. All operations are static and
// work on an open file on the calling thread.

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>

class GmMBDF : public QObject {
  Q_OBJECT

 public:
  static constexpr int kHeaderSize = 36;
  static constexpr int kTag1Size = 12;
  static constexpr int kTag2Size = 16;
  static constexpr int kLengthOffset = 28;

  explicit GmMBDF(QObject* parent = nullptr);

  // The next block, header and data; empty when fewer than 36 header bytes
  // remain, or when the length promises more than the file still holds.
  static QByteArray chunkBlock(QFile& file);
  // The data of the first block from the start whose tags, each up to its
  // first zero byte (at most 12 bytes), begin the requested ones; data is
  // left as it was when none does.
  static bool findChunk(QFile& file, const QString& tag1, const QString& tag2, QByteArray& data);
  // Blocks from the start to the end of the file, the last one "#END": what
  // every writer leaves, and what a cut write cannot.
  static bool isWhole(QFile& file);
  // One block in one write; the bytes written, negative on an error.
  static int writeChunkBlock(QFile& file, const QString& tag1, const QString& tag2,
                             QByteArray& data);
  // "2.0.0.32" into 2, 0, 0, 32: each dotted group's low 8 bits, other
  // characters ignored; bytes no group reaches stay as they were.
  static void fromVerASCIIToBinary(const char* text, int textLength, char* out, int outLength);
};
