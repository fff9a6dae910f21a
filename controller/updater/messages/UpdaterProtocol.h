#pragma once
#include <MakerConfig.h>

#include <cstdint>

// Configuration of the firmware-update protocol.
namespace UpdaterProtocol {
// The maker's MIDI manufacturer id byte (below 0x80).
inline constexpr uint8_t kMakerId = model_config::kMakerMidiId;
inline constexpr uint8_t kSysExStart = 0xF0;
inline constexpr uint8_t kSysExEnd = 0xF7;
inline constexpr uint8_t kModelByte = 0x3E;
inline constexpr uint8_t kStatusBulk = 0x00;
inline constexpr uint8_t kStatusChange = 0x10;
inline constexpr uint8_t kStatusRequest = 0x30;
// The address every message of the protocol carries.
inline constexpr uint8_t kAddress[3] = {0x14, 0x00, 0x70};
// A bulk count is sent in two 7-bit groups.
inline constexpr int kMaxBulkCount = 0x3FFF;
}  // namespace UpdaterProtocol

// The commands of the firmware update, as the engine numbers them.
namespace UpdaterCommand {
enum UpdaterCommandId : int {
  VersionNumber = 1,
  UpdateModeEntry = 2,
  PortSearch = 3,
  ModelName = 4,
  MetaData = 5,
  UpdateAreaSetting = 6,
  UpdateDataPacket = 7,
  UpdateAreaStatus = 8,
  SectorEraseAndUpdate = 9,
  AllChecksumVerify = 10,
  UpdateModeExit = 11,
  MetaDatas = 12,
  SectorErase = 13,
  SectorUpdate = 14,
};
inline constexpr int kLastId = SectorUpdate;
}  // namespace UpdaterCommand
