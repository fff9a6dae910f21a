#pragma once
// The ring of the 16 newest replies, filled on the Core MIDI receive thread
// and emptied on the main thread, both under the bulk client's lock.

#include <USBBulk/UsbBulkRecords.h>

#include <cstdint>

class CBulkData {
 public:
  static constexpr uint32_t kSlots = 16;

  CBulkData() = default;
  // Frees the copies still held.
  virtual ~CBulkData();
  CBulkData(const CBulkData&) = delete;
  CBulkData& operator=(const CBulkData&) = delete;

  // Stores a copy of the bytes with the value (the device index). A slot
  // still unread is overwritten and the read index moves past it, so the
  // oldest remaining reply is read next. Null bytes store nothing.
  void SetData(const uint8_t* bytes, uint32_t length, uint32_t value);
  // Hands out the oldest reply (its copy now the caller's, to free) and its
  // value: 0; −1, with nothing handed out, when the ring is empty.
  int GetData(tagUBPDATA& out, uint32_t& value);

 private:
  uint32_t length_[kSlots] = {};
  uint8_t* data_[kSlots] = {};
  uint32_t value_[kSlots] = {};
  uint32_t write_ = 0;
  uint32_t read_ = 0;
};
