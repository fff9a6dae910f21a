#pragma once
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "DeviceVersionEntry.h"

// The fields of one reply of the mixer, by the command it answers. A field is
// taken only where the reply is long enough to hold it (for the replies of a
// fixed layout, only at exactly that length); a result that is not there
// counts as 0, except that a reply of a fixed layout at another length counts
// as a failure.
struct UpdaterReply {
  int commandId = 0;
  uint8_t result = 0;
  QString modelName;
  QList<DeviceVersionEntry> versions;
  std::optional<uint16_t> sectorNumber;
  std::optional<uint32_t> sectorSize;
  std::optional<uint8_t> checksum;
  std::optional<uint8_t> status;
  std::optional<uint16_t> packetNumber;

  static UpdaterReply decode(int commandId, const uint8_t* message, int length);
  // The command a reply code answers, in the bulk or the other form; 0 for a
  // code that is not accepted.
  static int commandForCode(bool bulk, uint8_t code);
};
