#pragma once
// The bundle object, shared by CFBundle and CFPlugIn.

#include <CoreFoundation/CFBundle.h>

#include <atomic>
#include <mutex>
#include <string>

#include "CFRuntime.h"

struct __CFBundle final : cf::Object {
  __CFBundle(CFURLRef url, std::string systemPath, std::string hostPath, CFDictionaryRef info);
  ~__CFBundle() override;
  std::string describe() const override;

  CFURLRef url;            // as the caller named it (a system path)
  std::string systemPath;  // without a trailing '/'
  std::string hostPath;    // where the folder is on this machine
  CFDictionaryRef info;    // never null
  std::atomic<bool> plugInRegistered{false};

  std::mutex loadMutex;
  void* handle = nullptr;  // from dlopen, guarded by loadMutex
};
