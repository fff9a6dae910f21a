#pragma once
// A hook of the tests' HAL plug-in, looked up by name in its bundle.

#include <CoreFoundation/CoreFoundation.h>

#include "TemporaryRoot.h"

template <typename Function>
Function testPlugInHook(const char* name) {
  CFURLRef url = folderURL(TEST_HAL_PLUGIN);
  CFBundleRef bundle = CFBundleCreate(kCFAllocatorDefault, url);
  CFRelease(url);
  CFStringRef text = CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8);
  auto function = reinterpret_cast<Function>(CFBundleGetFunctionPointerForName(bundle, text));
  CFRelease(text);
  CFRelease(bundle);
  return function;
}
