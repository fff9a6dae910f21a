#pragma once
// The root interface. Every interface pointer points at a table whose first
// three slots are query interface, add reference and release; hosts call
// them through that table, so slot order is binding.

#include <cstdint>

#include "FUID.h"

namespace Quenhardt {

using Result = int32_t;

namespace Results {
constexpr Result kSuccess = 0;
constexpr Result kFalse = 1;
constexpr Result kInvalidArgument = 2;
constexpr Result kNoInterface = -1;
}  // namespace Results

class FUnknown {
 public:
  // Slot 0: iid points at 16 bytes; on success *object holds a counted reference.
  virtual Result queryInterface(const uint8_t* iid, void** object) = 0;
  // Slot 1: the new count.
  virtual uint32_t addRef() = 0;
  // Slot 2: the remaining count.
  virtual uint32_t release() = 0;

  static constexpr FUID iid{0x00000000, 0x00000000, 0xC0000000, 0x00000046};

 protected:
  ~FUnknown() = default;
};

}  // namespace Quenhardt
