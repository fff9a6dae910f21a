/*
 * Fetches a plug-in object's interfaces by QueryInterface and gives them back. An IMemAPI comes
 * first, from a factory or an existing object, and has Create called before it is handed out; the
 * model info and protocol are then queried from it. Outputs are nulled before the query, so a
 * failure leaves null in them.
 */
#include "ModelInterfaces.h"

namespace {

// The answer counts only when it is not negative and names an object.
template <typename Interface>
bool query(IUnknown* object, Interface*& answer) {
  answer = nullptr;
  if (object == nullptr) return false;
  LPVOID result = nullptr;
  if (object->QueryInterface(Interface::kInterfaceID.cfBytes(), &result) < 0 || result == nullptr)
    return false;
  answer = static_cast<Interface*>(result);
  return true;
}

// Nulling the pointer makes a second delete answer false instead of releasing twice.
template <typename Interface>
bool release(Interface*& object) {
  if (object == nullptr) return false;
  object->Release();
  object = nullptr;
  return true;
}

}  // namespace

bool createMemAPI(IMemAPI** memApi, const V_GUID& factory) {
  if (memApi == nullptr) return false;
  *memApi = nullptr;
  IUnknown* object = CreateIUnknown(IMemAPI::kInterfaceID, factory);
  if (object == nullptr) return false;
  IMemAPI* answer = nullptr;
  const bool found = query(object, answer);
  // Given back before the result is tested, so a failed query leaks nothing; a successful one
  // holds its own reference.
  object->Release();
  if (!found) return false;
  answer->Create();
  *memApi = answer;
  return true;
}

bool createMemAPI(IMemAPI** memApi, IUnknown* object) {
  if (memApi == nullptr) return false;
  *memApi = nullptr;
  IMemAPI* answer = nullptr;
  if (!query(object, answer)) return false;
  answer->Create();
  *memApi = answer;
  return true;
}

// A null memApi gives false and a null info.
bool createModelInfo(IModelInfo*& info, IMemAPI* memApi) {
  return query(memApi, info);
}

bool createModelProtocol(IModelProtocol*& protocol, IMemAPI* memApi) {
  return query(memApi, protocol);
}

bool deleteMemAPI(IMemAPI*& memApi) {
  return release(memApi);
}

bool deleteModelInfo(IModelInfo*& info) {
  return release(info);
}

bool deleteModelProtocol(IModelProtocol*& protocol) {
  return release(protocol);
}
