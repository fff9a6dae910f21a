#pragma once
// Block files byte by byte, built by hand the way a reader of the format
// would, so a test compares what the writers produce with what it means.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <initializer_list>

namespace apptest {

inline QByteArray be32(quint32 value) {
  const char out[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
  return QByteArray(out, 4);
}

inline QByteArray bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(char(v));
  return out;
}

inline QByteArray zeros(int count) {
  return QByteArray(count, '\0');
}

// The text in a zero-filled field of the size.
inline QByteArray field(const QByteArray& text, int size) {
  return text.left(size) + zeros(size - int(qMin<qsizetype>(text.size(), size)));
}

// A block's 36-byte header with a length of its own choosing, then data.
inline QByteArray blockWithLength(const QByteArray& tag1, const QByteArray& tag2, quint32 length,
                                  const QByteArray& data) {
  return field(tag1, 12) + field(tag2, 16) + be32(length) + zeros(4) + data;
}

inline QByteArray block(const QByteArray& tag1, const QByteArray& tag2, const QByteArray& data) {
  return blockWithLength(tag1, tag2, quint32(data.size()), data);
}

inline bool writeFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(content) == content.size();
}

inline QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QStringList entriesOf(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// A preset file as this system writes one: a user preset of the name.
inline QByteArray presetFile(const QByteArray& name, const QByteArray& deviceBytes,
                             const QByteArray& effect = "MIC INPUT") {
  const int padded = int((name.size() + 3) / 4 * 4);
  const QByteArray info = field(effect, 64) + bytes({2, 10, 0, 0}) + bytes({2}) + zeros(7) +
                          be32(quint32(name.size() + 1)) +
                          (name.isEmpty() ? zeros(1) : bytes({2})) + field(name, padded);
  return block("#VELMOR MBDF", "Preset",
               field("QK", 64) + bytes({2, 10, 0, 0}) + be32(0x1234) + zeros(8) +
                   field("Studio", 36)) +
         block("#FILE", "Property",
               field("Velmor QK Controller", 64) + bytes({2, 0, 0, 32}) + "20261224" + "153012" +
                   zeros(10)) +
         block("#PRESET INFO", "General", info) +
         block("#PRESET DATA", "ChunkList", "Plst" + be32(1) + zeros(4)) +
         block("#PRESET DATA", "ChunkData", "Comp" + zeros(4) + deviceBytes) +
         block("#END", "", QByteArray());
}

}  // namespace apptest
