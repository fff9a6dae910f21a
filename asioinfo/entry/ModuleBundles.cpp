/*
 * Pairs each non-null entry with a retain and a count, and works out the module's path once, at
 * the first entry.
 */
#include "entry/ModuleBundles.h"

#include <cstdint>

#include "base/TArray.h"

namespace Quenhardt::ModuleBundles {

namespace {

constexpr CFIndex kPathSize = 2048;

int32_t gEntries = 0;
TArray<CFBundleRef> gBundles;
CFBundleRef gModuleBundle = nullptr;
char gModulePath[kPathSize] = "";

}  // namespace

bool enter(CFBundleRef bundle) {
  if (bundle == nullptr) return true;
  ++gEntries;
  // The array takes over this retain; if it cannot store the bundle, the retain is undone at once.
  if (!gBundles.add(static_cast<CFBundleRef>(const_cast<void*>(CFRetain(bundle))))) {
    CFRelease(bundle);
  }
  if (gModuleBundle == nullptr) {
    gModuleBundle = bundle;
    CFURLRef url = CFBundleCopyBundleURL(bundle);
    // Passing true resolves a relative URL to an absolute path. A failure at either step leaves an
    // empty path.
    if (url == nullptr || !CFURLGetFileSystemRepresentation(
                              url, true, reinterpret_cast<UInt8*>(gModulePath), kPathSize)) {
      gModulePath[0] = '\0';
    }
    // The URL came from a Copy function, so it is owned here.
    if (url != nullptr) CFRelease(url);
  }
  return true;
}

bool exit() {
  if (gEntries == 0) return true;
  if (--gEntries == 0) {
    for (int32_t i = 0; i < gBundles.total(); ++i) CFRelease(gBundles.at(i));
    gBundles.removeAll();
    gModuleBundle = nullptr;
    gModulePath[0] = '\0';
  }
  return true;
}

CFBundleRef moduleBundle() {
  return gModuleBundle;
}

const char* modulePath() {
  return gModulePath;
}

}  // namespace Quenhardt::ModuleBundles
