#pragma once
// Fault switches of a simulated mixer in its firmware-update mode: each rule
// changes the next `times` answers of one kind.

#include <cstdint>
#include <vector>

namespace sim {

enum class UpdateAnswer : uint8_t {
  ModelName,
  Version,
  EntryReply,
  AreaHeader,
  AreaHeaders,
  SectorSetting,
  DataPacket,
  AreaStatus,
  EraseAndWrite,
  Erase,
  Write,
  AreaChecksum,
};

enum class UpdateFaultKind : uint8_t {
  Drop,         // the answer is not sent
  Fail,         // the answer carries a non-zero result
  WrongLength,  // the answer carries one byte more before its F7
};

struct UpdateFault {
  UpdateAnswer answer;
  UpdateFaultKind kind;
  int times = 1;
};

struct UpdateFaults {
  std::vector<UpdateFault> rules{};
};

}  // namespace sim
