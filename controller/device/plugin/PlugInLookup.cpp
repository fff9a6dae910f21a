/*
 * Finds loaded bundles by identifier and opens plug-ins by relative path. Both plug-in lookups
 * build a folder URL and leave the rest to plugInInside; they differ in where the folder comes
 * from, fixed system paths or a loaded bundle. Bundle references are borrowed and must not be
 * released, while plug-in references are created and belong to the caller.
 */
#include "PlugInLookup.h"

namespace {

CFPlugInRef plugInInside(CFURLRef folder, CFStringRef relativePath) {
  // Accepting a null folder lets callers pass on a URL that could not be made.
  if (folder == nullptr) return nullptr;
  CFURLRef url =
      CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, folder, relativePath, true);
  if (url == nullptr) return nullptr;
  CFPlugInRef plugIn = CFPlugInCreate(kCFAllocatorDefault, url);
  CFRelease(url);
  return plugIn;
}

}  // namespace

int32_t GetPlugInRef_BulkLib(CFStringRef relativePath, CFPlugInRef* plugIn) {
  if (plugIn == nullptr) return kPlugInNotFound;
  *plugIn = nullptr;
  if (relativePath == nullptr) return kPlugInNotFound;
  const CFStringRef folders[] = {CFSTR("/Library/Extensions"),
                                 CFSTR("/Library/Application Support"),
                                 CFSTR("/System/Library/Extensions")};
  // The order decides: a library present in both "/Library/Extensions" and
  // "/System/Library/Extensions" is taken from the former.
  for (CFStringRef path : folders) {
    CFURLRef folder =
        CFURLCreateWithFileSystemPath(kCFAllocatorDefault, path, kCFURLPOSIXPathStyle, true);
    *plugIn = plugInInside(folder, relativePath);
    // CFRelease must not be given null, hence the test; the release comes before the return, so a
    // hit does not leak the folder.
    if (folder) CFRelease(folder);
    if (*plugIn) return kPlugInFound;
  }
  return kPlugInNotFound;
}

int32_t GetBundleRefByID(CFStringRef identifier, CFBundleRef* bundle) {
  if (bundle == nullptr) return kPlugInNotFound;
  *bundle = nullptr;
  if (identifier == nullptr) return kPlugInNotFound;
  // The array is not owned, and neither is a bundle taken from it.
  CFArrayRef bundles = CFBundleGetAllBundles();
  for (CFIndex i = 0; bundles && i < CFArrayGetCount(bundles); ++i) {
    auto candidate =
        static_cast<CFBundleRef>(const_cast<void*>(CFArrayGetValueAtIndex(bundles, i)));
    CFStringRef candidateID = CFBundleGetIdentifier(candidate);
    // A bundle may have no identifier and is then passed over. Without options the comparison is
    // exact, including case.
    if (candidateID && CFStringCompare(candidateID, identifier, 0) == kCFCompareEqualTo) {
      *bundle = candidate;
      return kPlugInFound;
    }
  }
  return kPlugInNotFound;
}

CFBundleRef GetBundleRefByID(CFStringRef identifier) {
  CFBundleRef bundle = nullptr;
  // The status can be ignored, since bundle stays null when nothing matches.
  GetBundleRefByID(identifier, &bundle);
  return bundle;
}

CFBundleRef GetBundleRefByCString(const char* identifier) {
  if (identifier == nullptr || identifier[0] == '\0') return CFBundleGetMainBundle();
  CFStringRef text =
      CFStringCreateWithCString(kCFAllocatorDefault, identifier, kCFStringEncodingUTF8);
  if (text == nullptr) return nullptr;
  CFBundleRef bundle = GetBundleRefByID(text);
  CFRelease(text);
  return bundle;
}

int32_t GetPlugInRef_memAPI(CFStringRef identifier, CFStringRef relativePath, CFPlugInRef* plugIn) {
  if (plugIn == nullptr) return kPlugInNotFound;
  *plugIn = nullptr;
  // A null identifier ends as not found here; it does not stand for the main bundle as in
  // GetBundleRefByCString.
  CFBundleRef bundle = GetBundleRefByID(identifier);
  if (bundle == nullptr || relativePath == nullptr) return kPlugInNotFound;
  CFURLRef folder = CFBundleCopyBuiltInPlugInsURL(bundle);
  *plugIn = plugInInside(folder, relativePath);
  if (folder) CFRelease(folder);
  return *plugIn ? kPlugInFound : kPlugInNotFound;
}
