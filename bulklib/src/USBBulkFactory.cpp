// The plug-in's CFPlugIn entry point, named by its Info.plist.

#include <USBBulk/IUsbBulk.h>

#include <new>

#include "CUSBBulk.h"
#include "USBBulkCounters.h"

extern "C" {

int32_t g_cComponents = 0;
int32_t g_cServerLocks = 0;

__attribute__((visibility("default"))) void* MyFactoryFunction(CFAllocatorRef, CFUUIDRef typeID) {
  if (typeID == nullptr || !IsEqualID(typeID, IID_IUsbBulk)) return nullptr;
  auto* library = new (std::nothrow) CUSBBulk;
  if (library == nullptr) return nullptr;
  // Handed out whatever its initialisation found.
  library->Init_CUSBBulk();
  return static_cast<IUnknown*>(static_cast<IUsbBulk*>(library));
}
}
