#pragma once
// Plug-ins: a bundle whose Info.plist names factories ("CFPlugInFactories":
// factory UUID -> name of its exported factory function) and the types they
// make ("CFPlugInTypes": type UUID -> array of factory UUIDs). Opening the
// bundle as a plug-in registers both; an instance is made by calling the
// factory function void* (*)(CFAllocatorRef, CFUUIDRef typeID).

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>
#include <CoreFoundation/CFUUID.h>

CF_EXTERN_C_BEGIN

CF_EXPORT const CFStringRef kCFPlugInFactoriesKey;
CF_EXPORT const CFStringRef kCFPlugInTypesKey;

typedef void* (*CFPlugInFactoryFunction)(CFAllocatorRef allocator, CFUUIDRef typeUUID);

CF_EXPORT CFTypeID CFPlugInGetTypeID(void);

// Opens the bundle and registers its factories and types; the caller owns a
// reference. NULL when the bundle cannot be opened. Registering a bundle a
// second time changes nothing. A factory identifier that is registered already
// is refused with a log line, and the bundle's types attach only to the
// factories the bundle itself registered.
CF_EXPORT CFPlugInRef CFPlugInCreate(CFAllocatorRef allocator, CFURLRef plugInURL);
CF_EXPORT CFBundleRef CFPlugInGetBundle(CFPlugInRef plugIn);

// Arrays of factory UUIDs (the caller owns them), NULL when there is none.
CF_EXPORT CFArrayRef CFPlugInFindFactoriesForPlugInType(CFUUIDRef typeUUID);
CF_EXPORT CFArrayRef CFPlugInFindFactoriesForPlugInTypeInPlugIn(CFUUIDRef typeUUID,
                                                                CFPlugInRef plugIn);

// Calls the factory function, which decides whether it makes the type; NULL
// when the factory is unknown or its function cannot be found.
CF_EXPORT void* CFPlugInInstanceCreate(CFAllocatorRef allocator, CFUUIDRef factoryUUID,
                                       CFUUIDRef typeUUID);

CF_EXPORT Boolean CFPlugInRegisterFactoryFunction(CFUUIDRef factoryUUID,
                                                  CFPlugInFactoryFunction func);
CF_EXPORT Boolean CFPlugInRegisterFactoryFunctionByName(CFUUIDRef factoryUUID, CFPlugInRef plugIn,
                                                        CFStringRef functionName);
CF_EXPORT Boolean CFPlugInUnregisterFactory(CFUUIDRef factoryUUID);
CF_EXPORT Boolean CFPlugInRegisterPlugInType(CFUUIDRef factoryUUID, CFUUIDRef typeUUID);
CF_EXPORT Boolean CFPlugInUnregisterPlugInType(CFUUIDRef factoryUUID, CFUUIDRef typeUUID);

// Instances count themselves in and out of their factory.
CF_EXPORT void CFPlugInAddInstanceForFactory(CFUUIDRef factoryID);
CF_EXPORT void CFPlugInRemoveInstanceForFactory(CFUUIDRef factoryID);

// Not a platform call: the number of live instances counted for a factory,
// so tests can see the add/remove pairing.
CF_EXPORT CFIndex CFPlugInGetInstanceCountForFactory(CFUUIDRef factoryID);

CF_EXTERN_C_END
