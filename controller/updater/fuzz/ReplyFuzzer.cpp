// Decodes arbitrary bytes as replies of the mixer: the translator must only
// hand over messages of the protocol's forms, and the decoders must stay
// within each message.
#include <cstdint>
#include <cstdlib>

#include "RecordingEngine.h"
#include "SysExTranslator.h"
#include "UpdaterProtocol.h"
#include "UpdaterReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  RecordingEngine engine;
  SysExTranslator translator(&engine);
  const bool recognised = translator.read(data, int(size));
  if (recognised != (engine.replies.size() == 1)) abort();
  for (const RecordingEngine::Reply& reply : engine.replies) {
    const std::vector<uint8_t>& message = reply.message;
    if (message.size() < 8 || message[0] != 0xF0 || message[1] != UpdaterProtocol::kMakerId)
      abort();
    if (reply.id < 1 || reply.id > UpdaterCommand::kLastId) abort();
    // Exact copies, so ASan sees any read past the reply's end.
    const UpdaterReply decoded =
        UpdaterReply::decode(reply.id, message.data(), int(message.size()));
    if (decoded.commandId != reply.id) abort();
  }
  // Every command's decoder, on any bytes.
  for (int id = 0; id <= UpdaterCommand::kLastId; ++id) UpdaterReply::decode(id, data, int(size));
  return 0;
}
