/*
 * Decodes system messages: port status, model id and version text. Port lists and text are
 * malloc'ed and pass to the caller. Whatever fails on the way, out stays unwritten and memory
 * already taken is released.
 */
#include "ModelProtocol/ParameterChangeSystem.h"

#include <cstdlib>

#include "ModelProtocol/ProtocolConstants.h"

namespace mixer_protocol {

namespace {

enum SubCode : uint8_t {
  kPortStatus = 0x03,
  kModelId = 0x05,
  kVersion = 0x70,
};

constexpr int kPortStatusLists = 4;
constexpr uint8_t kVersionAddress = 0x02;

// Relies on the lists starting out zeroed: a list not yet reached has null pairs, which free()
// accepts.
void freeLists(PortStatusList (&lists)[kPortStatusLists]) {
  for (PortStatusList& list : lists) std::free(list.pairs);
}

// Four lists, each a count in two groups and that many entry bytes.
bool decodePortStatus(CommandData& out, const uint8_t* position, int remaining) {
  PortStatusList lists[kPortStatusLists] = {};
  for (PortStatusList& list : lists) {
    if (remaining < 2) {
      freeLists(lists);
      return false;
    }
    // The count is in two groups: 01 02 means 130 entries.
    const int count = (position[0] << SHIFT_BIT) | position[1];
    position += 2;
    remaining -= 2;
    // Checked before allocating and reading, so a count larger than the rest of the body is
    // refused.
    if (count > remaining) {
      freeLists(lists);
      return false;
    }
    if (count > 0) {
      list.pairs = static_cast<PortStatusPair*>(std::malloc(sizeof(PortStatusPair) * count));
      if (list.pairs == nullptr) {
        freeLists(lists);
        return false;
      }
      for (int i = 0; i < count; ++i) {
        // An entry of 1A, for example, gives state 2 and type 3.
        list.pairs[i] = PortStatusPair{uint16_t(position[i] & 7), uint16_t(position[i] >> 3)};
      }
    }
    list.count = uint16_t(count);
    position += count;
    remaining -= count;
  }
  out.type = RCV_PORT_STATUS;
  for (int i = 0; i < kPortStatusLists; ++i) out.portStatus.lists[i] = lists[i];
  return true;
}

// 70, address byte, one more byte, then the text up to the F7.
bool decodeVersion(CommandData& out, const uint8_t* body, int length) {
  if (length < 2) return false;
  // Either the known address byte or a 00 in the byte after it is enough.
  const bool taken = body[1] == kVersionAddress || (length >= 3 && body[2] == 0x00);
  if (!taken) return false;
  // A body of exactly two or three bytes gives an empty text, still allocated so that data is a
  // valid string.
  const int textLength = length > 3 ? length - 3 : 0;
  char* text = static_cast<char*>(std::malloc(size_t(textLength) + 1));
  if (text == nullptr) return false;
  for (int i = 0; i < textLength; ++i) {
    const uint8_t byte = body[3 + i];
    // A zero inside the text would end the string early, so it becomes a space and size matches
    // the visible length.
    text[i] = byte == 0x00 ? ' ' : char(byte);
  }
  text[textLength] = '\0';
  out.type = RCV_VERSION;
  out.buffer.data = text;
  out.buffer.size = uint32_t(textLength);
  return true;
}

}  // namespace

bool ParameterChangeSystem::convertFromSysEx(CommandData& out, const uint8_t* body, int length) {
  if (length < 1) return false;
  switch (body[0]) {
    case kPortStatus:
      return decodePortStatus(out, body + 1, length - 1);
    case kModelId:
      if (length < 2) return false;
      out.type = RCV_MODEL_ID;
      // The model id is one byte; further bytes are ignored.
      out.value = body[1];
      return true;
    case kVersion:
      return decodeVersion(out, body, length);
    default:
      return false;
  }
}

}  // namespace mixer_protocol
