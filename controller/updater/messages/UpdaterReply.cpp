/*
 * Maps reply codes to command ids and reads a reply's fields by table. Each row of kLayouts gives
 * one reply's code, form, command and field offsets, counted from F0. commandForCode searches the
 * rows by form and code when a message arrives; decode searches them by command id, wraps the
 * bytes in ReplyFields, which checks offsets against the message's end, and fills in the fields
 * the row names.
 */
#include "UpdaterReply.h"

#include <QByteArray>

#include "SysExFunctions.h"
#include "UpdaterProtocol.h"

namespace {

// Not 0, since fits adds a width to real offsets and must tell a missing field apart first.
constexpr int kAbsent = -1;
// Differs from 0, the value decode gives for a result byte that is absent.
constexpr uint8_t kGarbledResult = 1;
constexpr int kTextWidth = 16;
constexpr int kVersionEntryWidth = 16;
constexpr int kVersionHalfWidth = 8;

// Offsets of each reply's fields in the message.
struct ReplyLayout {
  uint8_t code;
  // Part of the key: code 0x02 is VersionNumber outside the bulk form and MetaData inside it.
  bool bulk;
  int commandId;
  // The last field and F7 fill the length: 13 is a sector number at offsets 9 to 11 plus F7 at 12.
  int exactLength;  // 0: any length, fields taken where they fit
  int result;
  int modelName = kAbsent;
  int versions = kAbsent;
  int sectorNumber = kAbsent;
  int sectorSize = kAbsent;
  int checksum = kAbsent;
  int status = kAbsent;
  int packetNumber = kAbsent;
};

using namespace UpdaterCommand;

// clang-format off
constexpr ReplyLayout kLayouts[] = {
    {.code = 0x01, .bulk = false, .commandId = ModelName, .exactLength = 26, .result = 8,
     .modelName = 9},
    {.code = 0x02, .bulk = false, .commandId = VersionNumber, .exactLength = 0, .result = 8,
     .versions = 9},
    {.code = 0x03, .bulk = false, .commandId = UpdateAreaSetting, .exactLength = 13, .result = 8,
     .sectorNumber = 9},
    {.code = 0x04, .bulk = false, .commandId = UpdateAreaStatus, .exactLength = 20, .result = 8,
     .sectorNumber = 9, .sectorSize = 12, .checksum = 17},
    {.code = 0x05, .bulk = false, .commandId = SectorErase, .exactLength = 13, .result = 8,
     .sectorNumber = 9},
    {.code = 0x06, .bulk = false, .commandId = SectorUpdate, .exactLength = 13, .result = 8,
     .sectorNumber = 9},
    {.code = 0x07, .bulk = false, .commandId = SectorEraseAndUpdate, .exactLength = 13,
     .result = 8, .sectorNumber = 9},
    {.code = 0x09, .bulk = false, .commandId = AllChecksumVerify, .exactLength = 10, .result = 8},
    {.code = 0x0A, .bulk = false, .commandId = UpdateModeEntry, .exactLength = 11, .result = 9},
    {.code = 0x02, .bulk = true, .commandId = MetaData, .exactLength = 0, .result = 10,
     .status = 11},
    {.code = 0x04, .bulk = true, .commandId = MetaDatas, .exactLength = 0, .result = 10},
    {.code = 0x06, .bulk = true, .commandId = UpdateDataPacket, .exactLength = 0, .result = 10,
     .packetNumber = 11},
};
// clang-format on

const ReplyLayout* layoutForCommand(int commandId) {
  for (const ReplyLayout& layout : kLayouts) {
    if (layout.commandId == commandId) return &layout;
  }
  // PortSearch and UpdateModeExit have no row, so decode returns just their id with the other
  // fields at their defaults.
  return nullptr;
}

// Text up to its first 0 byte or its width.
QString fixedText(const uint8_t* bytes, int width) {
  // The text needs no closing 0: qstrnlen stops at width, so a name that fills all 16 bytes is
  // taken whole.
  const char* text = reinterpret_cast<const char*>(bytes);
  return QString::fromUtf8(text, qsizetype(qstrnlen(text, uint(width))));
}

// Reads fields of a reply: only bytes before the closing F7 count.
class ReplyFields {
 public:
  ReplyFields(const uint8_t* message, int length, int exactLength)
      : message_(message), end_(length - 1), usable_(exactLength == 0 || length == exactLength) {}

  bool fits(int offset, int width) const {
    // The kAbsent test is needed: -1 + 1 is 0, which would pass the length test and read the byte
    // before the message.
    return usable_ && offset != kAbsent && offset + width <= end_;
  }
  std::optional<uint8_t> byteAt(int offset) const {
    if (!fits(offset, 1)) return std::nullopt;
    return message_[offset];
  }
  template <class T, class Decoder>
  std::optional<T> numberAt(int offset, int width, Decoder decoder) const {
    if (!fits(offset, width)) return std::nullopt;
    const uint8_t* cursor = message_ + offset;
    int remaining = width;
    T value{};
    // The decoder's answer can be ignored because fits has checked the width. The width passed
    // must cover what the decoder takes, 3 bytes for getUint16, or value stays 0.
    decoder(&cursor, &remaining, &value);
    return value;
  }
  // Unchecked: the caller must test fits or count whole entries first.
  const uint8_t* at(int offset) const { return message_ + offset; }
  int end() const { return end_; }

 private:
  const uint8_t* message_;
  int end_;
  bool usable_;
};

}  // namespace

UpdaterReply UpdaterReply::decode(int commandId, const uint8_t* message, int length) {
  UpdaterReply reply;
  reply.commandId = commandId;
  const ReplyLayout* layout = layoutForCommand(commandId);
  if (layout == nullptr || message == nullptr || length <= 0) return reply;

  const ReplyFields fields(message, length, layout->exactLength);
  // A reply of a fixed layout at another length is garbled, whatever its
  // result byte says; it must not pass for a success.
  const bool garbled = layout->exactLength != 0 && length != layout->exactLength;
  reply.result = garbled ? kGarbledResult : fields.byteAt(layout->result).value_or(0);
  // For a garbled reply usable_ is false too, so the optional fields below stay empty.
  reply.status = fields.byteAt(layout->status);
  reply.sectorNumber = fields.numberAt<uint16_t>(layout->sectorNumber, 3, getUint16);
  reply.sectorSize = fields.numberAt<uint32_t>(layout->sectorSize, 5, getUint32);
  reply.checksum = fields.numberAt<uint8_t>(layout->checksum, 2, getUint8);
  reply.packetNumber = fields.numberAt<uint16_t>(layout->packetNumber, 3, getUint16);
  if (fields.fits(layout->modelName, kTextWidth)) {
    reply.modelName = fixedText(fields.at(layout->modelName), kTextWidth);
  }
  // A result byte that fits means length is at least 10, so the count below cannot go negative.
  // Length 42 gives two entries, 41 only one.
  if (layout->versions != kAbsent && fields.fits(layout->result, 1)) {
    // Whole entries only, between the result byte and the closing F7.
    const int entries = (length - 10) / kVersionEntryWidth;
    for (int i = 0; i < entries; ++i) {
      const uint8_t* entry = fields.at(layout->versions + i * kVersionEntryWidth);
      reply.versions.append({fixedText(entry, kVersionHalfWidth),
                             fixedText(entry + kVersionHalfWidth, kVersionHalfWidth)});
    }
  }
  return reply;
}

int UpdaterReply::commandForCode(bool bulk, uint8_t code) {
  for (const ReplyLayout& layout : kLayouts) {
    if (layout.bulk == bulk && layout.code == code) return layout.commandId;
  }
  // Command ids start at 1, which leaves 0 free to mean none.
  return 0;
}
