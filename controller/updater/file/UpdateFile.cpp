/*
 * Loads an update file in steps that each need the one before: read the bytes, parse them into
 * areas, find the trailer from the area lengths and compare its CRC-32. A failed step ends the
 * loading with false.
 */
#include "UpdateFile.h"

#include <zlib.h>

#include <QFile>
#include <QtEndian>
#include <climits>

#include "UFAreaData.h"

bool UpdateFile::createData(const QString& path, CommandManager* owner) {
  owner_ = owner;
  // Nothing of an earlier file may answer for one that cannot be read.
  data_.reset();
  if (!read(path)) return false;
  if (!data_.create(bytes_)) return false;
  const int crcOffset = getCRC32BuffOffset();
  // 0 cannot be a real offset, since the file header alone takes 20 bytes.
  if (crcOffset == 0) return false;
  const auto* data = reinterpret_cast<const uchar*>(bytes_.constData());
  const uLong crc = crc32_z(crc32_z(0, nullptr, 0), data, size_t(crcOffset));
  return crc == qFromLittleEndian<quint32>(data + crcOffset);
}

bool UpdateFile::read(const QString& path) {
  bytes_.clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  bytes_ = file.readAll();
  return true;
}

int UpdateFile::getCRC32BuffOffset() const {
  qint64 offset = UFData::kFileHeaderSize;
  for (const UFAreaData* area : data_.areas()) {
    offset += qint64(area->headerLength()) + area->dataLength();
  }
  // Bytes beyond the trailer, which the layout check lets through, are refused here.
  if (offset + UFData::kTrailerSize != bytes_.size() || offset > INT_MAX) return 0;
  return int(offset);
}

void UpdateFile::destroyData() {
  data_.destroy();
}

UFAreaData* UpdateFile::area(int index) const {
  return index >= 0 && index < data_.areas().size() ? data_.areas()[index] : nullptr;
}
