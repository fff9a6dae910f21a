/*
 * Parses one area of an update file from little-endian bytes: the fixed header fields first, then
 * one UFSector for each entry of the table behind them, which the area owns and deletes. It relies
 * on the layout check that UFData makes beforehand.
 */
#include "UFAreaData.h"

#include <QtEndian>

#include "UFSector.h"
#include "UpdateFileText.h"

UFAreaData::UFAreaData(const uchar* areaStart)
    : headerLength_(qFromLittleEndian<qint32>(areaStart)),
      dataLength_(qFromLittleEndian<qint32>(areaStart + 4)),
      model_(updateFileText(areaStart + 8, 16)),
      type_(updateFileText(areaStart + 24, 8)),
      reserved_(qFromLittleEndian<qint32>(areaStart + 32)),
      name_(updateFileText(areaStart + 36, 16)),
      build_(updateFileText(areaStart + 52, 16)),
      packetSize_(qFromLittleEndian<qint32>(areaStart + 68)),
      version_(updateFileText(areaStart + 72, 8)),
      sectorCount_(qFromLittleEndian<qint16>(areaStart + 80)),
      extraValue_(qFromLittleEndian<qint16>(areaStart + 82)),
      header_(reinterpret_cast<const char*>(areaStart), headerLength_) {
  // Sector data starts behind all the sector headers, with 2 sectors at 84 + 2 * 16 = 116, and
  // each sector's size moves the pointer on.
  const uchar* data = areaStart + kHeaderSize + UFSector::kHeaderSize * qsizetype(sectorCount_);
  for (int i = 0; i < sectorCount_; ++i) {
    auto* sector =
        new UFSector(areaStart + kHeaderSize + UFSector::kHeaderSize * i, data, packetSize_);
    data += sector->size();
    sectors_.append(sector);
  }
}

UFAreaData::~UFAreaData() {
  qDeleteAll(sectors_);
}

UFSector* UFAreaData::sector(int index) const {
  return index >= 0 && index < sectors_.size() ? sectors_[index] : nullptr;
}
