#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// Writes firmware update files from a description, for tests, the simulated
// mixers and the application's built-in update data.
namespace udfwriter {

struct SectorDescription {
  qint16 number = 0;
  qint16 eraseTime = 0;  // 100 ms units
  qint16 writeTime = 0;
  QByteArray data;
  std::optional<quint8> checksum;  // computed from the data unless given
};

struct AreaDescription {
  QByteArray model;
  QByteArray type;
  qint32 reserved = 0;
  QByteArray name;
  QByteArray build;
  qint32 packetSize = 256;
  QByteArray version;
  qint16 extraValue = 0;
  QList<SectorDescription> sectors;
};

struct FileDescription {
  QByteArray signature = "MMPFUPDD";
  QByteArray version = "V1.00";
  QList<AreaDescription> areas;
};

// The file's bytes, CRC-32 trailer included. Texts longer than their field
// are cut at its width.
QByteArray write(const FileDescription& file);

// A JSON description:
//   {"signature": "MMPFUPDD", "version": "V1.00", "areas": [
//     {"model": "QK20", "type": "MAIN", "reserved": 0, "name": "", "build": "",
//      "packetSize": 256, "version": "V1.50.7", "extraValue": 500, "sectors": [
//        {"number": 16, "eraseTime": 5, "writeTime": 8, "size": 4096, "seed": 1},
//        {"number": 17, "hex": "00 01 ff", "checksum": 0}]}]}
// A sector's data is either "hex" or "size" bytes of the pattern of "seed".
// "repeat": n stands for n sectors, numbered on from "number", each with the
// next seed.
// Every key but "areas" may be left out. False with a message for a
// description that cannot be written as stated.
bool parse(const QByteArray& json, FileDescription* file, QString* error);

// Deterministic filler bytes.
QByteArray patternBytes(qsizetype size, quint32 seed);
// The two's complement of the 8-bit sum of the bytes.
quint8 sectorChecksum(const QByteArray& data);

}  // namespace udfwriter
