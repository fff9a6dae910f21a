#pragma once
// ModelInfo: IModelInfo over the model's key tables. It holds no data of its
// own; the MemAPI object builds it with itself as the outer object, which then
// answers QueryInterface, AddRef and Release for it.

#include <ModelLib/IModelInfo.h>
#include <TComObject.h>

class ModelInfo final : public TComObject<ModelInfo, IModelInfo> {
 public:
  explicit ModelInfo(IUnknown* outer) : TComObject(outer) {}

  bool GetProductID(uint16_t* vendor, uint16_t* product, int index) override;
  uint16_t CountProductID() override;
  bool GetPrmIndex(uint16_t* index, const char* key) override;
  bool GetPrmData(uint16_t* id, uint16_t* count, uint16_t index) override;
  uint16_t CountPrmData() override;
  bool GetMeterIndex(uint16_t* index, const char* key) override;
  bool GetMeterData(uint16_t* start, uint16_t* count, uint16_t index) override;
  uint16_t CountMeterData() override;
  bool GetNumSpecIndex(uint16_t* index, const char* key) override;
  bool GetNumSpecData(const uint16_t** values, uint16_t* count, uint16_t index) override;
  uint16_t CountNumSpecData() override;
  bool GetStrSpecIndex(uint16_t* index, const char* key) override;
  bool GetStrSpecData(const char* const** strings, uint16_t* count, uint16_t index) override;
  uint16_t CountStrSpecData() override;
};
