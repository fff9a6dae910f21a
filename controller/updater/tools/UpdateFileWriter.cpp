#include "UpdateFileWriter.h"

#include <zlib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <cctype>
#include <limits>

namespace udfwriter {

namespace {

// Fixed sizes in bytes; the offsets used in areaBytes() and write() must stay inside them.
constexpr int kFileHeaderSize = 20;
constexpr int kAreaHeaderSize = 84;
constexpr int kSectorHeaderSize = 16;

// Writes little-endian whatever the host's byte order. The buffer must already reach past offset +
// sizeof(T), as nothing here grows it.
template <class T>
void putNumber(QByteArray& out, qsizetype offset, T value) {
  qToLittleEndian<T>(value, out.data() + offset);
}

// Relies on a zero-filled buffer: a shorter text is padded with zeros, while one that fills the
// width has no terminating zero.
void putText(QByteArray& out, qsizetype offset, const QByteArray& text, int width) {
  const QByteArray field = text.left(width);
  std::copy(field.begin(), field.end(), out.begin() + offset);
}

// Lays out the area header, then the headers of the sectors, then their data. With two sectors the
// header part is 84 + 2 * 16 = 116 bytes, and that length goes into the first field.
QByteArray areaBytes(const AreaDescription& area) {
  const qsizetype headerLength = kAreaHeaderSize + kSectorHeaderSize * area.sectors.size();
  qsizetype dataLength = 0;
  for (const SectorDescription& sector : area.sectors) dataLength += sector.data.size();

  QByteArray out(headerLength, '\0');
  putNumber<qint32>(out, 0, qint32(headerLength));
  putNumber<qint32>(out, 4, qint32(dataLength));
  putText(out, 8, area.model, 16);
  putText(out, 24, area.type, 8);
  putNumber<qint32>(out, 32, area.reserved);
  putText(out, 36, area.name, 16);
  putText(out, 52, area.build, 16);
  putNumber<qint32>(out, 68, area.packetSize);
  putText(out, 72, area.version, 8);
  putNumber<qint16>(out, 80, qint16(area.sectors.size()));
  putNumber<qint16>(out, 82, area.extraValue);
  // Bytes 2 to 3 and 12 to 14 of a sector header are not written and stay zero from the initial
  // fill.
  for (qsizetype i = 0; i < area.sectors.size(); ++i) {
    const SectorDescription& sector = area.sectors[i];
    const qsizetype at = kAreaHeaderSize + kSectorHeaderSize * i;
    putNumber<qint16>(out, at, sector.number);
    putNumber<qint16>(out, at + 4, sector.eraseTime);
    putNumber<qint16>(out, at + 6, sector.writeTime);
    putNumber<qint32>(out, at + 8, qint32(sector.data.size()));
    // A checksum given in the description is written as it stands, even when it does not match the
    // data.
    out[at + 15] = char(sector.checksum.value_or(sectorChecksum(sector.data)));
  }
  // Data follows in header order without gaps, so a sector's position is the sum of the sizes
  // before it.
  for (const SectorDescription& sector : area.sectors) out += sector.data;
  return out;
}

// Reads JSON values into the description, collecting the first error.
class Reader {
 public:
  QString error;

  template <class T>
  T number(const QJsonObject& object, const char* key, T fallback) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined()) return fallback;
    // A value that is no number becomes NaN. NaN fails both comparisons, which is why the range
    // test is written as a negated "inside" rather than as "outside".
    const double number = value.toDouble(std::numeric_limits<double>::quiet_NaN());
    if (!(number >= double(std::numeric_limits<T>::min()) &&
          number <= double(std::numeric_limits<T>::max())) ||
        number != qint64(number)) {
      // The cast to qint64 is reached after the range test has passed, so it cannot overflow; 3.5
      // becomes 3 there and is refused as unequal.
      fail(QStringLiteral("\"%1\" is not a whole number that fits its field").arg(key));
      return fallback;
    }
    return T(number);
  }

  // The width counts bytes after the conversion to the local encoding, so a non-ASCII character
  // may use up more than one.
  QByteArray text(const QJsonObject& object, const char* key, int width,
                  const QByteArray& fallback = {}) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined()) return fallback;
    const QByteArray text = value.toString().toLocal8Bit();
    if (!value.isString() || text.size() > width) {
      fail(QStringLiteral("\"%1\" is not a text of at most %2 bytes").arg(key).arg(width));
    }
    return text;
  }

  // A list of objects under key; anything else there would be written as
  // defaults.
  QList<QJsonObject> objects(const QJsonObject& object, const char* key, bool required) {
    const QJsonValue value = object.value(QLatin1String(key));
    QList<QJsonObject> list;
    if (value.isUndefined() && !required) return list;
    // toArray() gives an empty array for anything else, so the loop below does nothing after this
    // error.
    if (!value.isArray()) fail(QStringLiteral("\"%1\" is not a list").arg(key));
    for (const QJsonValue& entry : value.toArray()) {
      if (!entry.isObject()) fail(QStringLiteral("an entry of \"%1\" is not an object").arg(key));
      list.append(entry.toObject());
    }
    return list;
  }

  // Pairs of hexadecimal digits, spaces between them allowed; fromHex alone
  // would skip any other character and write different bytes.
  QByteArray hex(const QJsonValue& value) {
    QByteArray digits;
    bool valid = value.isString();
    for (const QChar c : value.toString()) {
      if (c.isSpace()) continue;
      // toLatin1() gives 0 for a character outside Latin-1, which is no hex digit. The cast
      // matters because isxdigit() is undefined for negative values.
      valid = valid && std::isxdigit(static_cast<unsigned char>(c.toLatin1())) != 0;
      digits += c.toLatin1();
    }
    if (!valid || digits.size() % 2 != 0) fail("\"hex\" is not pairs of hexadecimal digits");
    return QByteArray::fromHex(digits);
  }

  // The sector, or its copy `offset` of a repeated one: number and seed
  // counted on by the offset.
  SectorDescription sector(const QJsonObject& object, qint16 offset) {
    SectorDescription sector;
    sector.number = qint16(number<qint16>(object, "number", 0) + offset);
    sector.eraseTime = number<qint16>(object, "eraseTime", 0);
    sector.writeTime = number<qint16>(object, "writeTime", 0);
    // "hex" wins when both forms are present; "size" and "seed" are then not even read.
    if (object.contains(QLatin1String("hex"))) {
      sector.data = hex(object.value(QLatin1String("hex")));
    } else {
      const qint32 size = number<qint32>(object, "size", 0);
      if (size < 0) fail("\"size\" is negative");
      // With seed 1 and "repeat" 3 the copies get seeds 1, 2 and 3. A negative size yields no
      // bytes, so reading can go on after the error.
      sector.data = patternBytes(size, number<quint32>(object, "seed", 0) + quint32(offset));
    }
    if (object.contains(QLatin1String("checksum"))) {
      sector.checksum = number<quint8>(object, "checksum", 0);
    }
    return sector;
  }

  AreaDescription area(const QJsonObject& object) {
    AreaDescription area;
    area.model = text(object, "model", 16);
    area.type = text(object, "type", 8);
    area.reserved = number<qint32>(object, "reserved", 0);
    area.name = text(object, "name", 16);
    area.build = text(object, "build", 16);
    area.packetSize = number<qint32>(object, "packetSize", area.packetSize);
    area.version = text(object, "version", 8);
    area.extraValue = number<qint16>(object, "extraValue", 0);
    for (const QJsonObject& sector : objects(object, "sectors", false)) {
      const qint16 repeat = number<qint16>(sector, "repeat", 1);
      if (repeat < 1) fail("\"repeat\" is below 1");
      // The sector count is a 16-bit field with a maximum of 32767. The loop may go one past it,
      // to 32768, which the check after the loops reports; stopping there keeps large repeats from
      // filling memory.
      for (qint16 i = 0; i < repeat && area.sectors.size() <= std::numeric_limits<qint16>::max();
           ++i) {
        area.sectors.append(this->sector(sector, i));
      }
    }
    if (area.sectors.size() > std::numeric_limits<qint16>::max()) fail("too many sectors");
    return area;
  }

  // Later errors may just follow from the first, so they are dropped.
  void fail(const QString& message) {
    if (error.isEmpty()) error = message;
  }
};

}  // namespace

QByteArray write(const FileDescription& file) {
  QByteArray out(kFileHeaderSize, '\0');
  putText(out, 0, file.signature, 8);
  putText(out, 8, file.version, 8);
  putNumber<qint32>(out, 16, qint32(file.areas.size()));
  for (const AreaDescription& area : file.areas) out += areaBytes(area);
  // The CRC covers the header and the areas, so it is taken before the buffer grows by its four
  // bytes.
  const quint32 crc = quint32(crc32_z(
      crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(out.constData()), size_t(out.size())));
  const qsizetype at = out.size();
  out.resize(at + 4);
  putNumber<quint32>(out, at, crc);
  return out;
}

bool parse(const QByteArray& json, FileDescription* file, QString* error) {
  QJsonParseError jsonError;
  const QJsonDocument document = QJsonDocument::fromJson(json, &jsonError);
  Reader reader;
  if (!document.isObject()) {
    reader.fail(jsonError.errorString());
  } else {
    const QJsonObject object = document.object();
    FileDescription description;
    description.signature = reader.text(object, "signature", 8, description.signature);
    description.version = reader.text(object, "version", 8, description.version);
    for (const QJsonObject& area : reader.objects(object, "areas", true)) {
      description.areas.append(reader.area(area));
    }
    // After an error the caller's description is left untouched. A null file makes this a mere
    // check.
    if (reader.error.isEmpty() && file != nullptr) *file = description;
  }
  if (error != nullptr) *error = reader.error;
  return reader.error.isEmpty();
}

// A linear congruential generator whose state wraps at 32 bits; each byte is bits 16 to 23 of the
// state. Seed 1 gives state 1103527590, shifted 16838, so the first byte is 0xC6. Changing the
// constants changes the data of descriptions that use "seed".
QByteArray patternBytes(qsizetype size, quint32 seed) {
  QByteArray out(qMax<qsizetype>(size, 0), '\0');
  quint32 state = seed;
  for (char& byte : out) {
    state = state * 1103515245u + 12345u;
    byte = char(state >> 16);
  }
  return out;
}

// Adding the result to the sum of the bytes gives 0 modulo 256: for 01 02 the sum is 3 and the
// checksum 0xFD.
quint8 sectorChecksum(const QByteArray& data) {
  quint8 sum = 0;
  for (char byte : data) sum = quint8(sum + quint8(byte));
  return quint8(0u - sum);
}

}  // namespace udfwriter
