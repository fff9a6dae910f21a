/*
 * Turns the bytes of an update file into areas. Creation first walks all the headers to check the
 * layout, and only then builds the areas, finding each one by adding up the lengths before it. The
 * areas belong to this object and are deleted with it.
 */
#include "UFData.h"

#include <QtEndian>

#include "UFAreaData.h"
#include "UFSector.h"
#include "UpdateFileText.h"

UFData::~UFData() {
  destroy();
}

// Areas are appended, so reset has to run before another file is parsed; UpdateFile does that.
bool UFData::create(const QByteArray& file) {
  if (!layoutIsSound(file)) {
    reset();
    return false;
  }
  const auto* data = reinterpret_cast<const uchar*>(file.constData());
  areaCount_ = qFromLittleEndian<qint32>(data + 16);
  common_.setVersion(updateFileText(data + 8, 8));
  for (int i = 0; i < areaCount_; ++i) areas_.append(new UFAreaData(getAreaTopPtr(data, i)));
  return true;
}

void UFData::destroy() {
  qDeleteAll(areas_);
  areas_.clear();
}

void UFData::reset() {
  destroy();
  areaCount_ = 0;
  common_.setVersion(QString());
}

// The stored lengths are followed as they are, so index must lie within a file that layoutIsSound
// has accepted.
const uchar* UFData::getAreaTopPtr(const uchar* data, int index) {
  const uchar* area = data + kFileHeaderSize;
  for (int i = 0; i < index; ++i) {
    area += qint64(qFromLittleEndian<qint32>(area)) + qFromLittleEndian<qint32>(area + 4);
  }
  return area;
}

bool UFData::layoutIsSound(const QByteArray& file) {
  // Every offset in 64 bits, compared with the end of the area space before
  // any read.
  const qint64 limit = qint64(file.size()) - kTrailerSize;
  if (limit < kFileHeaderSize) return false;
  const auto* data = reinterpret_cast<const uchar*>(file.constData());
  const qint32 areaCount = qFromLittleEndian<qint32>(data + 16);
  if (areaCount < 0) return false;

  qint64 offset = kFileHeaderSize;
  for (qint32 area = 0; area < areaCount; ++area) {
    if (offset + UFAreaData::kHeaderSize > limit) return false;
    const uchar* header = data + offset;
    const qint64 headerLength = qFromLittleEndian<qint32>(header);
    const qint64 dataLength = qFromLittleEndian<qint32>(header + 4);
    const qint32 packetSize = qFromLittleEndian<qint32>(header + 68);
    const qint16 sectorCount = qFromLittleEndian<qint16>(header + 80);
    if (sectorCount < 0 || packetSize <= 0 || dataLength < 0) return false;
    // The header length must match the sector table exactly: 3 sectors need 84 + 3 * 16 = 132.
    if (headerLength != UFAreaData::kHeaderSize + qint64(UFSector::kHeaderSize) * sectorCount) {
      return false;
    }
    // This has to come before the loop below, which reads the sector headers inside that range.
    if (offset + headerLength + dataLength > limit) return false;
    qint64 sectorSum = 0;
    for (int s = 0; s < sectorCount; ++s) {
      const qint32 size = qFromLittleEndian<qint32>(header + UFAreaData::kHeaderSize +
                                                    UFSector::kHeaderSize * s + 8);
      if (size < 0) return false;
      sectorSum += size;
    }
    // UFAreaData places each sector by the sizes before it, so the sizes must fill dataLength
    // exactly.
    if (sectorSum != dataLength) return false;
    offset += headerLength + dataLength;
  }
  return true;
}
