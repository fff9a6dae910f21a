#pragma once
// Reading a model's specification by key through its IModelInfo. A null
// IModelInfo, a key the model does not know or a count without its array gives
// false or 0.

#include <ModelLib/IModelInfo.h>

// The plug-in's own array and its count.
bool _getNumSpecDatas(IModelInfo* info, const unsigned short*& values, int& count, const char* key);
bool _getStrSpecDatas(IModelInfo* info, const char* const*& values, int& count, const char* key);
bool _getNumSpecData(IModelInfo* info, unsigned short& value, const char* key, int sub);
bool _getStrSpecData(IModelInfo* info, const char*& value, const char* key, int sub);
int _getNumSpecDataSize(IModelInfo* info, const char* key);
int _getStrSpecDataSize(IModelInfo* info, const char* key);
