#include "CBulkData.h"

#include <cstdlib>
#include <cstring>

CBulkData::~CBulkData() {
  for (uint8_t* copy : m_data) std::free(copy);
}

void CBulkData::SetData(const uint8_t* bytes, uint32_t length, uint32_t value) {
  if (bytes == nullptr) return;
  auto* copy = static_cast<uint8_t*>(std::malloc(length == 0 ? 1 : length));
  if (copy == nullptr) return;
  std::memcpy(copy, bytes, length);
  if (m_data[m_write] != nullptr) {
    std::free(m_data[m_write]);
    m_read = (m_write + 1) % kSlots;
  }
  m_data[m_write] = copy;
  m_length[m_write] = length;
  m_value[m_write] = value;
  m_write = (m_write + 1) % kSlots;
}

int CBulkData::GetData(tagUBPDATA& out, uint32_t& value) {
  if (m_data[m_read] == nullptr) return -1;
  out.length = m_length[m_read];
  out.data = m_data[m_read];
  value = m_value[m_read];
  m_data[m_read] = nullptr;
  m_length[m_read] = 0;
  m_read = (m_read + 1) % kSlots;
  return 0;
}
