#pragma once
// Helpers for tests that read update files: the files udfwrite made at build
// time, and in-memory variants written to a temporary folder.
#include <zlib.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>

inline QByteArray testFile(const char* name) {
  QFile file(QStringLiteral(UPDATER_TEST_FILES "/%1.udf").arg(QLatin1String(name)));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Rewrites the trailer as the CRC-32 of everything before it.
inline QByteArray withCrc(QByteArray bytes) {
  if (bytes.size() < 4) return bytes;
  const qsizetype at = bytes.size() - 4;
  const auto crc =
      quint32(crc32_z(0, reinterpret_cast<const Bytef*>(bytes.constData()), size_t(at)));
  qToLittleEndian<quint32>(crc, bytes.data() + at);
  return bytes;
}

template <class T>
QByteArray patched(QByteArray bytes, qsizetype offset, T value) {
  qToLittleEndian<T>(value, bytes.data() + offset);
  return bytes;
}

class FileWriter {
 public:
  QString write(const QByteArray& bytes) {
    const QString path = dir_.filePath(QStringLiteral("file.udf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    file.write(bytes);
    return path;
  }

 private:
  QTemporaryDir dir_;
};
