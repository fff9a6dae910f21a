#pragma once
// User-space plug-ins of kernel services: a service names, under
// "IOCFPlugInTypes", the bundle (below /System/Library/Extensions) whose
// CFPlugIn factory makes its plug-in type; the instance answers
// IOCFPlugInInterface, through which the service-specific interfaces are
// queried.

#include <CoreFoundation/CoreFoundation.h>
#include <IOKit/IOKitLib.h>

typedef int32_t HRESULT;
typedef uint32_t ULONG;
typedef void* LPVOID;
typedef CFUUIDBytes REFIID;

// The first members of every COM-style interface table.
#define IUNKNOWN_C_GUTS                                                  \
  void* _reserved;                                                       \
  HRESULT (*QueryInterface)(void* thisPointer, REFIID iid, LPVOID* ppv); \
  ULONG (*AddRef)(void* thisPointer);                                    \
  ULONG (*Release)(void* thisPointer)

typedef struct IUnknownVTbl {
  IUNKNOWN_C_GUTS;
} IUnknownVTbl;

// C244E858-109C-11D4-91D4-0050E4C6426F
#define kIOCFPlugInInterfaceID                                                                  \
  CFUUIDGetConstantUUIDWithBytes(nullptr, 0xC2, 0x44, 0xE8, 0x58, 0x10, 0x9C, 0x11, 0xD4, 0x91, \
                                 0xD4, 0x00, 0x50, 0xE4, 0xC6, 0x42, 0x6F)

#define IOCFPLUGINBASE                                                                       \
  UInt16 version;                                                                            \
  UInt16 revision;                                                                           \
  IOReturn (*Probe)(void* thisPointer, CFDictionaryRef propertyTable, io_service_t service,  \
                    SInt32* order);                                                          \
  IOReturn (*Start)(void* thisPointer, CFDictionaryRef propertyTable, io_service_t service); \
  IOReturn (*Stop)(void* thisPointer)

typedef struct IOCFPlugInInterface {
  IUNKNOWN_C_GUTS;
  IOCFPLUGINBASE;
} IOCFPlugInInterface;

extern "C" {

// Loads the service's plug-in bundle, makes an instance of pluginType,
// queries interfaceType (kIOCFPlugInInterfaceID) and starts it on the
// service. kIOReturnUnsupported when the service names no such plug-in.
IOKIT_EXPORT kern_return_t IOCreatePlugInInterfaceForService(io_service_t service,
                                                             CFUUIDRef pluginType,
                                                             CFUUIDRef interfaceType,
                                                             IOCFPlugInInterface*** theInterface,
                                                             SInt32* theScore);
// Stops the plug-in and drops the reference the creation gave.
IOKIT_EXPORT kern_return_t IODestroyPlugInInterface(IOCFPlugInInterface** interface);

}  // extern "C"
