/*
 * Checks the first two bytes of a received message and passes it to the decoder of its form.
 */
#include "SysExTranslator.h"

#include "UpdaterProtocol.h"

SysExTranslator::SysExTranslator(ICommandEngine* owner)
    : parameterChange_(std::make_unique<ParameterChange>(owner)),
      bulkDump_(std::make_unique<BulkDump>(owner)) {}

SysExTranslator::~SysExTranslator() = default;

bool SysExTranslator::read(const uint8_t* message, int length) {
  if (message == nullptr || length < 2 || message[0] != UpdaterProtocol::kSysExStart ||
      message[1] != UpdaterProtocol::kMakerId) {
    return false;
  }
  // Statuses 1n and 3n never pass the bulk check, so a message dropped here needs no second try.
  if (ParameterChange::checkHeader(message, length, nullptr)) {
    return parameterChange_->convertFromSysEx(message, length);
  }
  return bulkDump_->convertFromSysEx(message, length);
}
