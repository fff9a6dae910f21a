/*
 * Builds the raw bytes of preset file blocks in memory; nothing here touches a disk. The builders
 * that start a block from nothing size it up front, filled with zeros, then write texts, versions
 * and numbers at fixed offsets, so a gap or the rest of a short text reads as zero. Both
 * information builders go through infoOfSize and then putName, so size, length field and attribute
 * bytes agree with the name. No state is kept between calls.
 */
#include "PresetBlockBuilder.h"

#include <QLocale>

#include "BinaryAccessor.h"
#include "GmMBDF.h"

namespace {

// Offsets repeat because they belong to different blocks: 68 is the product id in the header, the
// date in the file block and the attribute in the information block.
constexpr int kTextFieldSize = 64;
constexpr int kVersionOffset = 64;
constexpr int kProductIdOffset = 68;
constexpr int kDateOffset = 68;
constexpr int kTimeOffset = 76;
constexpr int kFileValueOffset = 84;
constexpr int kInfoLengthOffset = 76;

uint8_t* bytesOf(QByteArray& buffer) {
  return reinterpret_cast<uint8_t*>(buffer.data());
}

// The cut counts bytes, not characters. Exactly as many bytes are replaced as are written, so the
// buffer keeps its size, and a shorter text leaves the bytes behind it as they were. A text that
// fills its field has no terminator.
void putText(QByteArray& buffer, int offset, int fieldSize, const QByteArray& text) {
  const QByteArray cut = text.left(fieldSize);
  buffer.replace(offset, cut.size(), cut);
}

void putVersion(QByteArray& buffer, int offset, const QString& version) {
  const QByteArray text = version.toUtf8();
  GmMBDF::fromVerASCIIToBinary(text.constData(), int(text.size()), buffer.data() + offset, 4);
}

}  // namespace

QByteArray PresetBlockBuilder::header(const QString& product, const QString& firmwareVersion,
                                      quint32 productId, const QString& uuid) {
  QByteArray block(kHeaderSize, '\0');
  putText(block, 0, kTextFieldSize, product.toUtf8());
  putVersion(block, kVersionOffset, firmwareVersion);
  BinaryAccessor::setUInt(bytesOf(block) + kProductIdOffset, 4, productId, true);
  putText(block, kUuidOffset, kUuidSize, uuid.toUtf8());
  return block;
}

QByteArray PresetBlockBuilder::withUuid(QByteArray header, const QString& uuid) {
  // Only a short header grows; bytes beyond the full size of a longer one are kept.
  if (header.size() < kHeaderSize) header.append(kHeaderSize - header.size(), '\0');
  // Cleared first, since putText would leave the tail of the old UUID behind a shorter new one.
  header.replace(kUuidOffset, kUuidSize, QByteArray(kUuidSize, '\0'));
  putText(header, kUuidOffset, kUuidSize, uuid.toUtf8());
  return header;
}

QByteArray PresetBlockBuilder::file(const QString& appName, const QString& appVersion,
                                    const QDateTime& written, int fileValue) {
  QByteArray block(kFileSize, '\0');
  putText(block, 0, kTextFieldSize, appName.toUtf8());
  putVersion(block, kVersionOffset, appVersion);
  // The C locale keeps the digits plain ASCII whatever the user's language, so 5 March 2024,
  // 14:07:09 becomes 20240305 and 140709, exactly 8 and 6 bytes.
  const QLocale c = QLocale::c();
  putText(block, kDateOffset, 8, c.toString(written.date(), QStringLiteral("yyyyMMdd")).toLatin1());
  putText(block, kTimeOffset, 6, c.toString(written.time(), QStringLiteral("hhmmss")).toLatin1());
  block[kFileValueOffset] = char(fileValue & 0xFF);
  return block;
}

QByteArray PresetBlockBuilder::infoOfSize(const QByteArray& nameBytes) {
  return QByteArray(
      kInfoNameOffset + qsizetype(BinaryAccessor::getAlignedSize(size_t(nameBytes.size()))), '\0');
}

// The stored length counts the name and the attribute byte in front of it: a 5-byte name stores 6,
// an empty one 1. With an empty name byte 80 is not written and stays zero, while byte 68 still
// gets the attribute. The block must already have the size infoOfSize gives for the same name.
void PresetBlockBuilder::putName(QByteArray& info, const QByteArray& nameBytes, int attribute) {
  info[kAttributeOffset] = char(attribute);
  BinaryAccessor::setUInt(bytesOf(info) + kInfoLengthOffset, 4, uint32_t(nameBytes.size() + 1),
                          true);
  if (nameBytes.isEmpty()) return;
  info[kInfoAttributeOffset] = char(attribute);
  info.replace(kInfoNameOffset, nameBytes.size(), nameBytes);
}

QByteArray PresetBlockBuilder::info(const QString& effectName, const QString& firmwareVersion,
                                    const QString& name, int attribute) {
  const QByteArray nameBytes = name.toUtf8();
  QByteArray block = infoOfSize(nameBytes);
  putText(block, 0, kTextFieldSize, effectName.toUtf8());
  putVersion(block, kVersionOffset, firmwareVersion);
  putName(block, nameBytes, attribute);
  return block;
}

QByteArray PresetBlockBuilder::infoFrom(const QByteArray& old, const QString& name, int attribute) {
  const QByteArray nameBytes = name.toUtf8();
  QByteArray block = infoOfSize(nameBytes);
  // The effect name and version come over from the old block; putName then overwrites the old
  // attribute and length, so it has to run after this.
  block.replace(0, kInfoAttributeOffset, old.left(kInfoAttributeOffset));
  putName(block, nameBytes, attribute);
  return block;
}

QByteArray PresetBlockBuilder::chunkList(const QString& kind) {
  QByteArray block(12, '\0');
  putText(block, 0, 4, kind.toLatin1());
  BinaryAccessor::setUInt(bytesOf(block) + 4, 4, 1, true);
  return block;
}

QByteArray PresetBlockBuilder::chunkData(const QByteArray& deviceBytes, bool copyFlag) {
  QByteArray block = QByteArrayLiteral("Comp") + QByteArray(4, '\0') + deviceBytes;
  block[kCopyFlagOffset] = char(copyFlag ? 1 : 0);
  return block;
}
