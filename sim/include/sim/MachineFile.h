#pragma once
// The machine file: a JSON text naming what the simulated computer has,
// read by the run script and the applications. For example:
//
//   {
//     "bulkModels": ["QK10", "QK20"],
//     "midiPublishDelayMs": 0,
//     "devices": [
//       {"model": "QK20", "locationID": "0x14100000", "serialNumber": "QK20-0001",
//        "bcdDevice": "0x0100", "speed": 2, "edition": 1,
//        "firmwareVersion": [{"name": "BOOT", "version": "V1.00"},
//                            {"name": "MAIN", "version": "V1.50"}]}
//     ]
//   }
//
// "bulkModels" is what the installer writes as the USB driver's "BulkModels"
// preference (left alone when absent). A device needs only its "model"; the
// rest defaults to the model's profile, and the n-th device (from 0) sits at
// location 0x14100000 + n * 0x00100000. Numbers may be written as "0x..."
// texts. A mixer may also be given its "edition" (0 standard, 1 collaboration)
// and the "firmwareVersion" records it reports (names and versions of 1 to 8
// printable ASCII characters, each zero-padded to 8). Anything else (unknown keys or models,
// values out of range, two devices at one location) is refused with a message naming the place.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct MachineDevice {
  std::string model;
  uint32_t locationID = 0;
  std::string serialNumber;  // empty: the device reports none
  uint16_t bcdDevice = 0;
  uint8_t speed = 0;  // 0 low, 1 full, 2 high, 3 SuperSpeed
  // Mixers only; the model's own when absent.
  std::optional<uint8_t> edition = std::nullopt;
  std::optional<std::string> firmwareVersion = std::nullopt;  // the 16-byte records
};

struct Machine {
  bool writesBulkModels = false;
  std::vector<std::string> bulkModels;
  uint64_t midiPublishDelayNanos = 0;
  std::vector<MachineDevice> devices;
};

class MachineFile {
 public:
  // False, with machine untouched, when the text is not a valid machine.
  static bool parse(const std::string& text, Machine& machine, std::string& error);
  static bool read(const std::string& path, Machine& machine, std::string& error);
};

}  // namespace sim
