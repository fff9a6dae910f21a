/*
 * Frames bulk payloads and sends them through the engine, and recognises bulk replies on the way
 * back. Going out, convertToSysEx puts the code byte before the payload and convertBulkDump adds
 * header, count, address, checksum and F7. Coming in, convertFromSysEx has checkBulkHeader locate
 * the code byte, asks UpdaterReply which command it answers and notifies the engine with the whole
 * message.
 */
#include "BulkDump.h"

#include <algorithm>
#include <iterator>

#include "ICommandEngine.h"
#include "SysExFunctions.h"
#include "UpdaterProtocol.h"
#include "UpdaterReply.h"

namespace {

using namespace UpdaterCommand;

struct BulkCode {
  int id;
  uint8_t code;
};
constexpr BulkCode kBulkCodes[] = {{MetaData, 0x01}, {UpdateDataPacket, 0x05}, {MetaDatas, 0x03}};

// With count bytes the reply code sits at offset 9, so ten bytes are the least that hold it.
constexpr int kMinimumReplyLength = 10;
// The count covers the last two address bytes and the payload.
constexpr int kCountedAddressBytes = 2;
constexpr int kFirstCountedOffset = 7;
constexpr uint8_t kStatusBulkShort = 0x20;

bool hasAddressAt(const uint8_t* message, int offset) {
  return std::equal(std::begin(UpdaterProtocol::kAddress), std::end(UpdaterProtocol::kAddress),
                    message + offset);
}

}  // namespace

BulkDump::BulkDump(ICommandEngine* owner) : owner_(owner) {}

bool BulkDump::convertToSysEx(int id, const std::vector<uint8_t>& payload) {
  for (const BulkCode& bulk : kBulkCodes) {
    if (bulk.id != id) continue;
    std::vector<uint8_t> bytes{bulk.code};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return convertBulkDump(bytes);
  }
  return false;
}

bool BulkDump::convertBulkDump(const std::vector<uint8_t>& payload) {
  if (owner_ == nullptr || payload.size() > size_t(UpdaterProtocol::kMaxBulkCount) - 2)
    return false;
  const int count = int(payload.size()) + kCountedAddressBytes;
  std::vector<uint8_t> message;
  message.reserve(payload.size() + 12);
  setBulkHeader(message);
  message.push_back(uint8_t((count >> 7) & 0x7F));
  message.push_back(uint8_t(count & 0x7F));
  setAddress(message);
  message.insert(message.end(), payload.begin(), payload.end());
  // For a one-byte payload count is 3 and the sum runs over offsets 7 to 9: two address bytes and
  // the payload byte.
  message.push_back(calcCheckSum(message, kFirstCountedOffset, count + kFirstCountedOffset - 1));
  message.push_back(UpdaterProtocol::kSysExEnd);
  return owner_->output(message);
}

bool BulkDump::checkBulkHeader(const uint8_t* message, int length, int* codeOffset) {
  if (message == nullptr || length < kMinimumReplyLength) return false;
  // Mask 0xD0 leaves bit 5 and the low four bits free, so 0n and 2n pass while 1n and 3n fail.
  if ((message[2] & 0xD0) != 0 || message[3] != UpdaterProtocol::kModelByte) return false;
  // With count bytes the address sits at 6, without them at 4.
  const int addressOffset = (message[2] & 0xF0) == kStatusBulkShort ? 4 : 6;
  if (!hasAddressAt(message, addressOffset)) return false;
  if (codeOffset != nullptr) *codeOffset = addressOffset + 3;
  return true;
}

bool BulkDump::convertFromSysEx(const uint8_t* message, int length) {
  int codeOffset = 0;
  if (!checkBulkHeader(message, length, &codeOffset) || owner_ == nullptr) return false;
  const int id = UpdaterReply::commandForCode(true, message[codeOffset]);
  if (id == 0) return false;
  owner_->notify(id, message, uint32_t(length));
  return true;
}
