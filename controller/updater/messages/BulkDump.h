#pragma once
#include <QObject>
#include <cstdint>
#include <vector>

class ICommandEngine;

// Builds the bulk messages of the firmware update and decodes the bulk replies.
class BulkDump : public QObject {
  Q_OBJECT

 public:
  explicit BulkDump(ICommandEngine* owner);

  // Commands MetaData, UpdateDataPacket and MetaDatas: their code byte, then
  // the payload (already packed 8-to-7 by the caller). The result of the send;
  // false for any other id.
  bool convertToSysEx(int id, const std::vector<uint8_t>& payload);
  // Frames a payload with its count and checksum and sends it. A payload whose
  // count does not fit in 14 bits is refused and nothing is sent.
  bool convertBulkDump(const std::vector<uint8_t>& payload);

  // The bulk reply forms: status 0n with count bytes, or 2n without. Gives
  // the offset of the reply code.
  static bool checkBulkHeader(const uint8_t* message, int length, int* codeOffset);
  // Hands a bulk reply of an accepted code to the engine; false when dropped.
  bool convertFromSysEx(const uint8_t* message, int length);

 private:
  ICommandEngine* owner_;
};
