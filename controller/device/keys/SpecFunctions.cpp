/*
 * Reads a model's specification arrays by key. All six functions go through datas, which turns the
 * key into an index and the index into an array and its count; dataAt then picks one element and
 * sizeOf keeps only the count. Nothing is copied, so the pointers handed out lead to the plug-in's
 * own arrays.
 */
#include "SpecFunctions.h"

namespace {

template <typename T>
using DataOf = bool (IModelInfo::*)(const T**, uint16_t*, uint16_t);

// The key's index, then the plug-in's array for it. A count without an array
// is no answer: nothing could be read from it.
template <typename T>
bool datas(IModelInfo* info, bool (IModelInfo::*indexOf)(uint16_t*, const char*), DataOf<T> dataOf,
           const T*& values, int& count, const char* key) {
  // The answer goes into locals first, so values and count keep what the caller had in them when a
  // step fails.
  uint16_t index = 0;
  const T* data = nullptr;
  uint16_t size = 0;
  if (info == nullptr || !(info->*indexOf)(&index, key) || !(info->*dataOf)(&data, &size, index) ||
      (data == nullptr && size > 0))
    return false;
  values = data;
  count = size;
  return true;
}

template <typename T, typename Read>
bool dataAt(Read read, IModelInfo* info, T& value, const char* key, int sub) {
  const T* values = nullptr;
  int count = 0;
  // read has to run first because it sets count. With a count of 3, sub may be 0 to 2; an empty
  // array refuses every sub.
  if (!read(info, values, count, key) || sub < 0 || sub >= count) return false;
  value = values[sub];
  return true;
}

template <typename T, typename Read>
int sizeOf(Read read, IModelInfo* info, const char* key) {
  const T* values = nullptr;
  int count = 0;
  // Zero stands for an empty array as well as for an unknown key or null info.
  return read(info, values, count, key) ? count : 0;
}

}  // namespace

bool _getNumSpecDatas(IModelInfo* info, const unsigned short*& values, int& count,
                      const char* key) {
  return datas<uint16_t>(info, &IModelInfo::GetNumSpecIndex, &IModelInfo::GetNumSpecData, values,
                         count, key);
}

bool _getStrSpecDatas(IModelInfo* info, const char* const*& values, int& count, const char* key) {
  return datas<const char*>(info, &IModelInfo::GetStrSpecIndex, &IModelInfo::GetStrSpecData, values,
                            count, key);
}

bool _getNumSpecData(IModelInfo* info, unsigned short& value, const char* key, int sub) {
  return dataAt(_getNumSpecDatas, info, value, key, sub);
}

bool _getStrSpecData(IModelInfo* info, const char*& value, const char* key, int sub) {
  return dataAt(_getStrSpecDatas, info, value, key, sub);
}

int _getNumSpecDataSize(IModelInfo* info, const char* key) {
  return sizeOf<unsigned short>(_getNumSpecDatas, info, key);
}

int _getStrSpecDataSize(IModelInfo* info, const char* key) {
  return sizeOf<const char*>(_getStrSpecDatas, info, key);
}
