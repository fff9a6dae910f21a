#pragma once
#include <QByteArray>
#include <QObject>

// One flash sector of an area: its 16-byte header and a copy of its data.
class UFSector : public QObject {
  Q_OBJECT

 public:
  static constexpr int kHeaderSize = 16;

  // Both pointers cover the whole header and the header's size of data.
  UFSector(const uchar* sectorHeader, const uchar* sectorData, int packetSize);

  quint16 number() const { return number_; }
  // In units of 100 ms.
  quint16 eraseTime() const { return eraseTime_; }
  quint16 writeTime() const { return writeTime_; }
  qint32 size() const { return size_; }
  quint8 checksum() const { return checksum_; }
  const QByteArray& data() const { return data_; }
  // Data packets of packetSize bytes, the last one shorter.
  qint32 packetCount() const { return packetCount_; }

 private:
  quint16 number_;
  quint16 eraseTime_;
  quint16 writeTime_;
  qint32 size_;
  quint8 checksum_;
  QByteArray data_;
  qint32 packetCount_;
};
