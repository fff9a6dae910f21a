#pragma once
// One message from the computer as the mixer understands it.

#include <cstdint>
#include <optional>
#include <vector>

namespace sim::mixer {

enum class HostRequestKind {
  SetParameter,        // change, memory 01 / 03
  GetParameter,        // request, memory 01
  GetParameterWithId,  // request, memory 04 / 05
  SaveConfig,          // request, function 02 01 (also the two store commands)
  DiscardConfig,       // request, function 02 04
  FactoryReset,        // request, function 02 05
  CheckDirty,          // request, function 02 06
  MeterStart,          // request, status 03 32 7F
  MeterStop,           // request, status 03 32 00
  GetHdmiInfo,         // request, status 05
  GetVersion,          // request, system 70 02
  SendVersion,         // change, system 01
  GetPortStatus,       // request, system 03
  ActiveSense,         // change, system 04
  ModelIdRequest,      // request, system 05
  MonitorMatrixMode,   // change, function 09 01
  FxAssign,            // change, function 08 01
  FxReset,             // change, function 08 02
  DumpRequest,         // bulk dump request
  BulkDump,            // bulk dump, checksum good
};

struct HostRequest {
  HostRequestKind kind = HostRequestKind::SetParameter;
  uint16_t id = 0;
  uint16_t channel = 0;
  int32_t value = 0;
  bool flagged = false;
  std::optional<uint8_t> requestId;
  uint32_t chunkId = 0;
  // The settings category of save, discard and check-dirty; the value of
  // active sense; the monitor matrix mode.
  uint32_t number = 0;
  // Unpacked bulk data (with the sender's padding), or the version text.
  std::vector<uint8_t> data;
};

}  // namespace sim::mixer
