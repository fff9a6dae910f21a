#pragma once
// The COM-style object behind IModelProtocol. It keeps no state; the MemAPI
// object aggregates it (outer set), a test may build it alone (outer null).

#include <TComObject.h>

#include "IModelProtocol.h"

class ModelProtocol final : public TComObject<ModelProtocol, IModelProtocol> {
 public:
  explicit ModelProtocol(IUnknown* outer = nullptr) : TComObject(outer) {}

  bool split(uint32_t& start, uint32_t& length, uint32_t from, const uint8_t* buffer,
             uint32_t size) override;
  bool read(CommandData& out, const uint8_t* message, int length) override;
  bool write(uint8_t*& out, uint32_t& length, uint16_t command, const void* data,
             int size) override;
};
