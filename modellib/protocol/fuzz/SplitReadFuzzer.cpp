// Arbitrary bytes as a received stream: the first byte sets the size of the
// deliveries, the rest is delivered piece by piece the way the host joins
// them. split must find the same messages whatever the pieces, each an F0 .. F7
// run, and read must stay inside each message and leave nothing behind it
// does not hand over.
#include <ModelProtocol/SysExTranslator.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/HostReceiveLoop.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Touches every byte a decoded record points at, then frees it.
void consume(CommandData& out) {
  volatile uint8_t sink = 0;
  auto touch = [&](const void* data, size_t size) {
    if (size > 0 && data == nullptr) abort();
    for (size_t i = 0; i < size; ++i) sink = sink ^ static_cast<const uint8_t*>(data)[i];
  };
  switch (out.type) {
    case RCV_PRM:
    case RCV_PRM_WITH_REQID:
    case RCV_SAVE_CONFIG:
    case RCV_DISCARD_CONFIG:
    case RCV_MODEL_ID:
    case RCV_FACTORY_RESET:
      return;
    case RCV_METER_LEVEL:
    case RCV_METER_DB:
      touch(out.buffer.data, size_t(out.buffer.size) * sizeof(uint32_t));
      std::free(out.buffer.data);
      return;
    case RCV_VERSION:
      touch(out.buffer.data, size_t(out.buffer.size) + 1);
      if (static_cast<const char*>(out.buffer.data)[out.buffer.size] != '\0') abort();
      std::free(out.buffer.data);
      return;
    case RCV_HDMI_INFO:
      touch(out.buffer.data, out.buffer.size);
      std::free(out.buffer.data);
      return;
    case RCV_PORT_STATUS:
      for (PortStatusList& list : out.portStatus.lists) {
        touch(list.pairs, size_t(list.count) * sizeof(PortStatusPair));
        std::free(list.pairs);
      }
      return;
    case RCV_ALL_DATA:
    case RCV_CHUNK2_DATA:
    case RCV_SCENE_DATA:
    case RCV_ALL_DATA_WITH_REQID:
    case RCV_CHUNK2_DATA_WITH_REQID:
    case RCV_SCENE_DATA_WITH_REQID:
      if (out.bulk.size % 7 != 0) abort();
      touch(out.bulk.data, out.bulk.size);
      std::free(out.bulk.data);
      return;
    default:
      abort();
  }
}

void readExactCopy(const uint8_t* message, size_t length) {
  // An exact copy, so ASan sees any read past the message.
  auto* copy = static_cast<uint8_t*>(std::malloc(length == 0 ? 1 : length));
  if (length > 0) std::memcpy(copy, message, length);
  CommandData out;
  std::memset(&out, 0, sizeof out);
  if (mixer_protocol::SysExTranslator::read(out, copy, int(length))) consume(out);
  std::free(copy);
}

std::vector<Bytes> messagesOf(const uint8_t* stream, size_t size, size_t piece) {
  std::vector<Bytes> messages;
  protocoltest::HostReceiveLoop loop;
  for (size_t begin = 0; begin < size; begin += piece) {
    const size_t length = begin + piece <= size ? piece : size - begin;
    const Bytes delivery(stream + begin, stream + begin + length);
    loop.deliver(delivery.data(), uint32_t(delivery.size()), [&](const uint8_t* m, uint32_t n) {
      if (n < 2 || m[0] != 0xF0 || m[n - 1] != 0xF7) abort();
      for (uint32_t i = 1; i + 1 < n; ++i) {
        if (m[i] == 0xF0 || m[i] == 0xF7) abort();
      }
      messages.emplace_back(m, m + n);
    });
  }
  return messages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const size_t piece = size_t(data[0]) + 1;
  const uint8_t* stream = data + 1;
  const size_t streamSize = size - 1;

  const std::vector<Bytes> whole = messagesOf(stream, streamSize, streamSize == 0 ? 1 : streamSize);
  if (messagesOf(stream, streamSize, piece) != whole) abort();
  for (const Bytes& message : whole) readExactCopy(message.data(), message.size());
  readExactCopy(stream, streamSize);
  return 0;
}
