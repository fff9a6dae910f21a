/*
 * Reads one sector's little-endian header, copies its data and rounds the packet count up: 1000
 * bytes in packets of 256 give (1000 + 255) / 256 = 4.
 */
#include "UFSector.h"

#include <QtEndian>

UFSector::UFSector(const uchar* sectorHeader, const uchar* sectorData, int packetSize)
    : number_(qFromLittleEndian<quint16>(sectorHeader)),
      eraseTime_(qFromLittleEndian<quint16>(sectorHeader + 4)),
      writeTime_(qFromLittleEndian<quint16>(sectorHeader + 6)),
      size_(qFromLittleEndian<qint32>(sectorHeader + 8)),
      checksum_(sectorHeader[15]),
      data_(reinterpret_cast<const char*>(sectorData), size_),
      packetCount_(packetSize > 0 ? qint32((qint64(size_) + packetSize - 1) / packetSize) : 0) {}
