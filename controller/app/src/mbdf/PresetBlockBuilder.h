#pragma once
// The data of the blocks of preset and backup files, byte for byte: header,
// file, information, chunk list and chunk data. Texts are UTF-8; versions
// are dotted texts turned into four bytes.

#include <QByteArray>
#include <QDateTime>
#include <QString>

class PresetBlockBuilder {
 public:
  static constexpr int kHeaderSize = 116;
  static constexpr int kUuidOffset = 80;
  static constexpr int kUuidSize = 36;
  static constexpr int kFileSize = 92;
  static constexpr int kInfoNameOffset = 81;
  static constexpr int kInfoAttributeOffset = 80;
  static constexpr int kAttributeOffset = 68;
  static constexpr int kChunkPrefixSize = 8;
  static constexpr int kCopyFlagOffset = 4;

  static QByteArray header(const QString& product, const QString& firmwareVersion,
                           quint32 productId, const QString& uuid);
  // The 36-byte UUID field replaced by the text (cut or zero-filled); a
  // shorter header is first zero-filled to its full size.
  static QByteArray withUuid(QByteArray header, const QString& uuid);
  static QByteArray file(const QString& appName, const QString& appVersion,
                         const QDateTime& written, int fileValue);
  // 81 bytes and the name rounded up to a multiple of 4 (one already a
  // multiple has no terminator).
  static QByteArray info(const QString& effectName, const QString& firmwareVersion,
                         const QString& name, int attribute);
  // Rebuilt from an old information block of at least 81 bytes: its first 80
  // bytes, then the attribute, the length and the name.
  static QByteArray infoFrom(const QByteArray& old, const QString& name, int attribute);
  // "Plst" or "Clst", the count 1, four zeros.
  static QByteArray chunkList(const QString& kind);
  static QByteArray chunkData(const QByteArray& deviceBytes, bool copyFlag);

 private:
  static QByteArray infoOfSize(const QByteArray& nameBytes);
  static void putName(QByteArray& info, const QByteArray& nameBytes, int attribute);
};
