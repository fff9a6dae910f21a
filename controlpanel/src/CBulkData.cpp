/*
 * Keeps malloc'ed copies in a ring where a non-null data_ entry marks an unread slot.
 */
#include "CBulkData.h"

#include <cstdlib>
#include <cstring>

CBulkData::~CBulkData() {
  for (uint8_t* copy : data_) std::free(copy);
}

void CBulkData::SetData(const uint8_t* bytes, uint32_t length, uint32_t value) {
  if (bytes == nullptr) return;
  // malloc(0) may return null, which would look like a failure.
  auto* copy = static_cast<uint8_t*>(std::malloc(length == 0 ? 1 : length));
  if (copy == nullptr) return;
  std::memcpy(copy, bytes, length);
  // The ring is full: overwriting slot 15 moves read_ to 0.
  if (data_[write_] != nullptr) {
    std::free(data_[write_]);
    read_ = (write_ + 1) % kSlots;
  }
  data_[write_] = copy;
  length_[write_] = length;
  value_[write_] = value;
  write_ = (write_ + 1) % kSlots;
}

int CBulkData::GetData(tagUBPDATA& out, uint32_t& value) {
  if (data_[read_] == nullptr) return -1;
  out.length = length_[read_];
  out.data = data_[read_];
  value = value_[read_];
  // Ownership has passed to the caller; the destructor must not free it.
  data_[read_] = nullptr;
  length_[read_] = 0;
  read_ = (read_ + 1) % kSlots;
  return 0;
}
