#pragma once
// IModelInfo: the vendor and product ids a model plug-in serves and its four key
// tables. Include-only for the host: it needs a CrossPlatformCOM variant's
// headers, not the model library. Out-pointers that are null fail the call.
// Texts and arrays handed out are the plug-in's static data: read them while the
// plug-in is loaded, never free or change them. Any thread; no lock.

#include <CrossPlatformCOM.h>

#include <cstdint>

class IModelInfo : public IUnknown {
 public:
  static constexpr V_GUID kInterfaceID = V_GUID::fromString("8C303FB1-2A00-4A94-81D6-166CE0DFB42E");

  // True for 0 <= index < CountProductID(), with the maker's vendor id and the model's product id.
  virtual bool GetProductID(uint16_t* vendor, uint16_t* product, int index) = 0;
  virtual uint16_t CountProductID() = 0;

  // The Get...Index operations write the position of key in their table; false
  // for a null or unknown key (case-sensitive, whole text), index unwritten.
  virtual bool GetPrmIndex(uint16_t* index, const char* key) = 0;
  // The entry's first parameter id and its number of consecutive ids.
  virtual bool GetPrmData(uint16_t* id, uint16_t* count, uint16_t index) = 0;
  virtual uint16_t CountPrmData() = 0;

  virtual bool GetMeterIndex(uint16_t* index, const char* key) = 0;
  // The entry's first meter value and its number of values.
  virtual bool GetMeterData(uint16_t* start, uint16_t* count, uint16_t index) = 0;
  virtual uint16_t CountMeterData() = 0;

  virtual bool GetNumSpecIndex(uint16_t* index, const char* key) = 0;
  virtual bool GetNumSpecData(const uint16_t** values, uint16_t* count, uint16_t index) = 0;
  virtual uint16_t CountNumSpecData() = 0;

  virtual bool GetStrSpecIndex(uint16_t* index, const char* key) = 0;
  virtual bool GetStrSpecData(const char* const** strings, uint16_t* count, uint16_t index) = 0;
  virtual uint16_t CountStrSpecData() = 0;

  virtual ~IModelInfo() = default;
};
