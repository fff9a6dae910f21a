#pragma once
// Obtaining and releasing the interfaces of a model plug-in instance. The
// create functions hand out one reference, which the matching delete gives back.

#include <ModelLib/IMemAPI.h>
#include <ModelLib/IModelInfo.h>
#include <ModelProtocol/IModelProtocol.h>

// A new instance of the model plug-in type from the factory, created.
bool createMemAPI(IMemAPI** memApi, const V_GUID& factory);
// The object's IMemAPI, created; the object's own reference stays with the caller.
bool createMemAPI(IMemAPI** memApi, IUnknown* object);
bool createModelInfo(IModelInfo*& info, IMemAPI* memApi);
bool createModelProtocol(IModelProtocol*& protocol, IMemAPI* memApi);

// Release and null; false when there was none.
bool deleteMemAPI(IMemAPI*& memApi);
bool deleteModelInfo(IModelInfo*& info);
bool deleteModelProtocol(IModelProtocol*& protocol);
