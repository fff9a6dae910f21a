/*
 * Reads a value's number as a bit mask and writes changes back through setValue2, so the caller
 * decides about notification.
 */
#include "ValueBits.h"

#include <bit>
#include <cstdint>

bool addRemoveBitState(Velmor::IValue* value, bool add, int mask, bool notify) {
  if (value == nullptr) return false;
  const int current = value->getValue();
  // The write happens even if the mask changes nothing.
  value->setValue2(add ? current | mask : current & ~mask, notify);
  return true;
}

bool testBitState(Velmor::IValue* value, int mask) {
  return value != nullptr && (value->getValue() & mask) != 0;
}

int countBitState(Velmor::IValue* value) {
  return value ? std::popcount(uint32_t(value->getValue())) : 0;
}

bool getBrankBit(Velmor::IValue* value, unsigned short& bit) {
  if (value == nullptr) return false;
  const uint32_t bits = uint32_t(value->getValue());
  for (int n = 0; n < 16; ++n) {
    // For 0x7, bits 0 to 2 are set, so n stops at 3 and the mask is 0x8.
    if ((bits & (1u << n)) == 0) {
      bit = static_cast<unsigned short>(1u << n);
      return true;
    }
  }
  return false;
}
