// Reads arbitrary bytes as an update file, once as they are and once with a
// correct CRC-32 trailer, so the checks behind the CRC are reached too. A
// file that is accepted must hold exactly what its headers say.
#include <zlib.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cstdint>
#include <cstdlib>

#include "UFAreaData.h"
#include "UFSector.h"
#include "UpdateFile.h"

namespace {

// Removed when the fuzzer exits.
struct ScratchFile {
  const QString path = QDir::temp().filePath(
      QStringLiteral("velmor-udf-fuzz-%1.udf").arg(QCoreApplication::applicationPid()));
  ~ScratchFile() { QFile::remove(path); }
};

const QString& scratchPath() {
  static const ScratchFile scratch;
  return scratch.path;
}

void check(const QByteArray& bytes) {
  QFile file(scratchPath());
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) abort();
  file.write(bytes);
  file.close();

  UpdateFile update;
  if (!update.createData(scratchPath(), nullptr)) return;
  qint64 total = 20 + 4;
  for (int a = 0; a < update.areaCount(); ++a) {
    const UFAreaData* area = update.area(a);
    if (area == nullptr || area->header().size() != area->headerLength()) abort();
    qint64 data = 0;
    for (int s = 0; s < area->sectorCount(); ++s) {
      const UFSector* sector = area->sector(s);
      if (sector == nullptr || sector->data().size() != sector->size()) abort();
      if (sector->packetCount() !=
          (qint64(sector->size()) + area->packetSize() - 1) / area->packetSize())
        abort();
      data += sector->size();
    }
    if (data != area->dataLength()) abort();
    total += area->headerLength() + area->dataLength();
  }
  if (total != bytes.size()) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  check(bytes);
  if (bytes.size() >= 4) {
    const qsizetype at = bytes.size() - 4;
    qToLittleEndian<quint32>(
        quint32(crc32_z(0, reinterpret_cast<const Bytef*>(bytes.constData()), size_t(at))),
        bytes.data() + at);
    check(bytes);
  }
  return 0;
}
