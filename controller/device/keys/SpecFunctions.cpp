#include "SpecFunctions.h"

bool _getNumSpecDatas(IModelInfo* info, const unsigned short*& values, int& count,
                      const char* key) {
  uint16_t index = 0;
  const uint16_t* data = nullptr;
  uint16_t size = 0;
  if (info == nullptr || !info->GetNumSpecIndex(&index, key) ||
      !info->GetNumSpecData(&data, &size, index))
    return false;
  values = data;
  count = size;
  return true;
}

bool _getStrSpecDatas(IModelInfo* info, const char* const*& values, int& count, const char* key) {
  uint16_t index = 0;
  const char* const* data = nullptr;
  uint16_t size = 0;
  if (info == nullptr || !info->GetStrSpecIndex(&index, key) ||
      !info->GetStrSpecData(&data, &size, index))
    return false;
  values = data;
  count = size;
  return true;
}

bool _getNumSpecData(IModelInfo* info, unsigned short& value, const char* key, int sub) {
  const unsigned short* values = nullptr;
  int count = 0;
  if (!_getNumSpecDatas(info, values, count, key) || sub < 0 || sub >= count) return false;
  value = values[sub];
  return true;
}

bool _getStrSpecData(IModelInfo* info, const char*& value, const char* key, int sub) {
  const char* const* values = nullptr;
  int count = 0;
  if (!_getStrSpecDatas(info, values, count, key) || sub < 0 || sub >= count) return false;
  value = values[sub];
  return true;
}

int _getNumSpecDataSize(IModelInfo* info, const char* key) {
  const unsigned short* values = nullptr;
  int count = 0;
  return _getNumSpecDatas(info, values, count, key) ? count : 0;
}

int _getStrSpecDataSize(IModelInfo* info, const char* key) {
  const char* const* values = nullptr;
  int count = 0;
  return _getStrSpecDatas(info, values, count, key) ? count : 0;
}
