#pragma once
// One bulk communication library: the factory of its bulk object and its
// bundle path relative to each folder searched for it.

#include <CoreFoundation/CoreFoundation.h>
#include <CrossPlatformCOM.h>

struct BulkLibInfo {
  V_GUID factory;
  CFStringRef path;
};
