#pragma once
// Parameter change and request messages (status 1n and 3n): the commands that
// build them and the decoding of those the mixer sends, by category.

#include <cstdint>
#include <vector>

#include "ProtocolTypes.h"

namespace mixer_protocol {

class ParameterChange {
 public:
  ParameterChange() = delete;

  // rest starts at the status byte: status 1n or 3n, then 3E, 14.
  static bool checkHeader(const uint8_t* rest, int length);
  // Decodes a message that passed checkHeader by its category byte.
  static bool convertFromSysEx(CommandData& out, const uint8_t* rest, int length);
  // Appends the message of a parameter, request or function command; false
  // for any other command or missing data.
  static bool convertToSysEx(std::vector<uint8_t>& out, uint16_t command, const void* data,
                             int size);

 private:
  static void convertSetPrm(std::vector<uint8_t>& out, const PRM_INFO& prm);
  static void convertStore(std::vector<uint8_t>& out, uint8_t slot);
  static void convertRequestData(std::vector<uint8_t>& out, BULK_CHUNK_ID chunk);
  static void convertStartMeter(std::vector<uint8_t>& out, uint8_t startOrStop);
  static void convertGetVersion(std::vector<uint8_t>& out);
  static void convertGetPrm(std::vector<uint8_t>& out, const PRM_INFO& prm);
  static void convertSendVersion(std::vector<uint8_t>& out, const uint8_t* text, int length);
  static void convertSetMonitorMatrixCtrlMode(std::vector<uint8_t>& out, int mode);
  static void convertFxAssign(std::vector<uint8_t>& out, const PRM_INFO& prm);
  static void convertFxReset(std::vector<uint8_t>& out, const PRM_INFO& prm);
  static void convertGetPrmWithReqID(std::vector<uint8_t>& out, const PRM_INFO& prm);
  static void convertGetPortStatus(std::vector<uint8_t>& out);
  static void convertSendActiveSense(std::vector<uint8_t>& out, int value);
  static void convertRequestDataWithReqID(std::vector<uint8_t>& out, BULK_CHUNK_ID chunk,
                                          int requestId);
  static void convertSaveConfig(std::vector<uint8_t>& out, const PRM_INFO& prm);
  static void convertDiscardConfig(std::vector<uint8_t>& out, const PRM_INFO& prm);
  static void convertFactoryReset(std::vector<uint8_t>& out);
  static void convertCheckDirty(std::vector<uint8_t>& out, const PRM_INFO& prm);
  static void convertHdmiInfo(std::vector<uint8_t>& out);
  static void convertSendModelIDRequest(std::vector<uint8_t>& out);
};

}  // namespace mixer_protocol
