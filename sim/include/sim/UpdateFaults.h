#pragma once
// Fault switches of a simulated mixer in its firmware-update mode: each rule
// lets `after` answers of one kind pass and then changes the next `times`.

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
  Late,         // the answer goes out lateNanos after it was due
};

struct UpdateFault {
  UpdateAnswer answer;
  UpdateFaultKind kind;
  int times = 1;
  uint64_t lateNanos = 0;
  int after = 0;
};

struct UpdateFaults {
  std::vector<UpdateFault> rules{};
};

}  // namespace sim
