#pragma once
// Bundles: folders "Name.ext/Contents/" with an Info.plist, an executable in
// MacOS/ (an ELF shared object here) and Resources/. Bundles are uniqued by
// their folder and live for the rest of the process, as loaded bundles do on
// the platform. A bundle's system path ("/Library/Extensions/...") resolves
// below the simulated computer's root when it is opened, so the same path
// under another root opens another bundle.

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>

CF_EXTERN_C_BEGIN

typedef struct __CFBundle* CFBundleRef;
typedef struct __CFBundle* CFPlugInRef;

CF_EXPORT const CFStringRef kCFBundleInfoDictionaryVersionKey;
CF_EXPORT const CFStringRef kCFBundleExecutableKey;
CF_EXPORT const CFStringRef kCFBundleIdentifierKey;
CF_EXPORT const CFStringRef kCFBundleVersionKey;
CF_EXPORT const CFStringRef kCFBundleNameKey;

CF_EXPORT CFTypeID CFBundleGetTypeID(void);

// The bundle at a folder; NULL when the folder does not exist or its
// Info.plist cannot be read as a dictionary. A folder without Info.plist is a
// bundle with an empty information dictionary.
CF_EXPORT CFBundleRef CFBundleCreate(CFAllocatorRef alloc, CFURLRef bundleURL);

// The bundle of the running program: the ".app" folder around the executable
// when there is one, otherwise the executable's folder.
CF_EXPORT CFBundleRef CFBundleGetMainBundle(void);
// Only bundles of the current simulated root answer.
CF_EXPORT CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID);
// Every bundle opened so far, the main bundle first.
CF_EXPORT CFArrayRef CFBundleGetAllBundles(void);

CF_EXPORT CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
CF_EXPORT CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle);
CF_EXPORT CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key);

CF_EXPORT CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
CF_EXPORT CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle);
CF_EXPORT CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle);
CF_EXPORT CFURLRef CFBundleCopyBuiltInPlugInsURL(CFBundleRef bundle);
// NULL when the resource file does not exist.
CF_EXPORT CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName,
                                           CFStringRef resourceType, CFStringRef subDirName);

// Loads the executable with RTLD_LOCAL: bundles that define the same symbol
// names keep their own code and data. A failure is logged with the loader's
// reason.
CF_EXPORT Boolean CFBundleLoadExecutable(CFBundleRef bundle);
CF_EXPORT Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle);
// Leaves the executable loaded while instances of the bundle's factories live.
CF_EXPORT void CFBundleUnloadExecutable(CFBundleRef bundle);
// Loads the executable when needed; NULL when it cannot be loaded or does not export the name.
CF_EXPORT void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName);
CF_EXPORT void* CFBundleGetDataPointerForName(CFBundleRef bundle, CFStringRef symbolName);

CF_EXPORT CFPlugInRef CFBundleGetPlugIn(CFBundleRef bundle);

CF_EXTERN_C_END
