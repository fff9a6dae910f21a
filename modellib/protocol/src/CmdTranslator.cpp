/*
 * Turns one command into a malloc'ed message. ParameterChange is asked first and BulkDump only
 * when it refuses; out and length are written only on success, and the receiver of the block
 * releases it with free().
 */
#include "ModelProtocol/CmdTranslator.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "ModelProtocol/BulkDump.h"
#include "ModelProtocol/ParameterChange.h"

namespace mixer_protocol {

bool CmdTranslator::write(uint8_t*& out, uint32_t& length, uint16_t command, const void* data,
                          int size) {
  std::vector<uint8_t> bytes;
  if (!ParameterChange::convertToSysEx(bytes, command, data, size)) {
    // BulkDump appends, so it must start from an empty buffer.
    bytes.clear();
    if (!BulkDump::convertToSysEx(bytes, command, data, size)) return false;
  }
  if (bytes.empty() || bytes.size() > UINT32_MAX) return false;
  auto* block = static_cast<uint8_t*>(std::malloc(bytes.size()));
  if (block == nullptr) return false;
  std::memcpy(block, bytes.data(), bytes.size());
  out = block;
  length = uint32_t(bytes.size());
  return true;
}

}  // namespace mixer_protocol
