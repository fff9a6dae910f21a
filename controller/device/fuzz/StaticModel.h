#pragma once
// The QK20 model plug-in linked in (the fuzz build has no bundles): a new
// IMemAPI from its factory, created; null when a step fails. The caller
// releases it.

#include <ModelLib/IMemAPI.h>

extern "C" void* MacLoaderFactory(CFAllocatorRef allocator, CFUUIDRef typeID);

inline IMemAPI* newStaticModel() {
  CFUUIDRef type = IMemAPI::kInterfaceID.createCFUUID();
  auto* unknown = static_cast<IUnknown*>(MacLoaderFactory(kCFAllocatorDefault, type));
  CFRelease(type);
  if (unknown == nullptr) return nullptr;
  LPVOID answer = nullptr;
  const HRESULT found = unknown->QueryInterface(IMemAPI::kInterfaceID.cfBytes(), &answer);
  unknown->Release();
  auto* memApi = found == S_OK ? static_cast<IMemAPI*>(answer) : nullptr;
  if (memApi != nullptr && memApi->Create() != S_OK) {
    memApi->Release();
    return nullptr;
  }
  return memApi;
}
