/*
 * Presents the plug-in to the Core Audio host as a table of C functions and forwards the host's
 * calls to C++ objects. The host gets the driver reference from the factory at the end, may query
 * it for an interface, and then calls through the table. Calls about an object check the driver
 * reference and the pointers, look the object up by id and run a small body on it. Helpers report
 * failure by throwing, and one wrapper turns that into the status the host receives. The table,
 * its pointer and the reference count are shared by the whole process.
 */
#include "VQUSBAudioDriverInterface.h"

#include <CAException.h>
#include <PlatformCF/CFOwned.h>

#include "VQUSBAudioDevice.h"
#include "VQUSBAudioObjectMap.h"
#include "VQUSBAudioPlugIn.h"

namespace {

// The cast makes the value a negative HRESULT, the sign that marks failure. It also fits the
// OSStatus that CAException carries, so it can travel through Guarded unchanged.
constexpr HRESULT kNoInterface = HRESULT(0x80000004);

// The entries are declared ahead because the table takes their addresses before the bodies appear.
// They sit in the unnamed namespace, so other source files cannot name them and reach them only
// through the table.
HRESULT VQUSBAudio_QueryInterface(void* inDriver, REFIID inUUID, LPVOID* outInterface);
ULONG VQUSBAudio_AddRef(void* inDriver);
ULONG VQUSBAudio_Release(void* inDriver);
OSStatus VQUSBAudio_Initialize(AudioServerPlugInDriverRef inDriver,
                               AudioServerPlugInHostRef inHost);
OSStatus VQUSBAudio_CreateDevice(AudioServerPlugInDriverRef, CFDictionaryRef,
                                 const AudioServerPlugInClientInfo*, AudioObjectID*);
OSStatus VQUSBAudio_DestroyDevice(AudioServerPlugInDriverRef, AudioObjectID);
OSStatus VQUSBAudio_AddDeviceClient(AudioServerPlugInDriverRef, AudioObjectID,
                                    const AudioServerPlugInClientInfo*);
OSStatus VQUSBAudio_RemoveDeviceClient(AudioServerPlugInDriverRef, AudioObjectID,
                                       const AudioServerPlugInClientInfo*);
OSStatus VQUSBAudio_PerformDeviceConfigurationChange(AudioServerPlugInDriverRef inDriver,
                                                     AudioObjectID inDeviceObjectID,
                                                     UInt64 inChangeAction, void* inChangeInfo);
OSStatus VQUSBAudio_AbortDeviceConfigurationChange(AudioServerPlugInDriverRef inDriver,
                                                   AudioObjectID inDeviceObjectID,
                                                   UInt64 inChangeAction, void* inChangeInfo);
Boolean VQUSBAudio_HasProperty(AudioServerPlugInDriverRef inDriver, AudioObjectID inObjectID,
                               pid_t inClientProcessID,
                               const AudioObjectPropertyAddress* inAddress);
OSStatus VQUSBAudio_IsPropertySettable(AudioServerPlugInDriverRef inDriver,
                                       AudioObjectID inObjectID, pid_t inClientProcessID,
                                       const AudioObjectPropertyAddress* inAddress,
                                       Boolean* outIsSettable);
OSStatus VQUSBAudio_GetPropertyDataSize(AudioServerPlugInDriverRef inDriver,
                                        AudioObjectID inObjectID, pid_t inClientProcessID,
                                        const AudioObjectPropertyAddress* inAddress,
                                        UInt32 inQualifierDataSize, const void* inQualifierData,
                                        UInt32* outDataSize);
OSStatus VQUSBAudio_GetPropertyData(AudioServerPlugInDriverRef inDriver, AudioObjectID inObjectID,
                                    pid_t inClientProcessID,
                                    const AudioObjectPropertyAddress* inAddress,
                                    UInt32 inQualifierDataSize, const void* inQualifierData,
                                    UInt32 inDataSize, UInt32* outDataSize, void* outData);
OSStatus VQUSBAudio_SetPropertyData(AudioServerPlugInDriverRef inDriver, AudioObjectID inObjectID,
                                    pid_t inClientProcessID,
                                    const AudioObjectPropertyAddress* inAddress,
                                    UInt32 inQualifierDataSize, const void* inQualifierData,
                                    UInt32 inDataSize, const void* inData);
OSStatus VQUSBAudio_StartIO(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID,
                            UInt32 inClientID);
OSStatus VQUSBAudio_StopIO(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID,
                           UInt32 inClientID);
OSStatus VQUSBAudio_GetZeroTimeStamp(AudioServerPlugInDriverRef inDriver,
                                     AudioObjectID inDeviceObjectID, UInt32 inClientID,
                                     Float64* outSampleTime, UInt64* outHostTime, UInt64* outSeed);
OSStatus VQUSBAudio_WillDoIOOperation(AudioServerPlugInDriverRef inDriver,
                                      AudioObjectID inDeviceObjectID, UInt32 inClientID,
                                      UInt32 inOperationID, Boolean* outWillDo,
                                      Boolean* outWillDoInPlace);
OSStatus VQUSBAudio_BeginIOOperation(AudioServerPlugInDriverRef inDriver,
                                     AudioObjectID inDeviceObjectID, UInt32 inClientID,
                                     UInt32 inOperationID, UInt32 inIOBufferFrameSize,
                                     const AudioServerPlugInIOCycleInfo* inIOCycleInfo);
OSStatus VQUSBAudio_DoIOOperation(AudioServerPlugInDriverRef inDriver,
                                  AudioObjectID inDeviceObjectID, AudioObjectID inStreamObjectID,
                                  UInt32 inClientID, UInt32 inOperationID,
                                  UInt32 inIOBufferFrameSize,
                                  const AudioServerPlugInIOCycleInfo* inIOCycleInfo,
                                  void* ioMainBuffer, void* ioSecondaryBuffer);
OSStatus VQUSBAudio_EndIOOperation(AudioServerPlugInDriverRef inDriver,
                                   AudioObjectID inDeviceObjectID, UInt32 inClientID,
                                   UInt32 inOperationID, UInt32 inIOBufferFrameSize,
                                   const AudioServerPlugInIOCycleInfo* inIOCycleInfo);

// The initializer goes by position, so the order must follow the fields of
// AudioServerPlugInDriverInterface; the leading null fills the reserved slot of the COM layout.
// Entries with the same signature, such as StartIO and StopIO, could be swapped without a compile
// error, and the host would then call the wrong one.
AudioServerPlugInDriverInterface gAudioServerPlugInDriverInterface = {
    nullptr,
    VQUSBAudio_QueryInterface,
    VQUSBAudio_AddRef,
    VQUSBAudio_Release,
    VQUSBAudio_Initialize,
    VQUSBAudio_CreateDevice,
    VQUSBAudio_DestroyDevice,
    VQUSBAudio_AddDeviceClient,
    VQUSBAudio_RemoveDeviceClient,
    VQUSBAudio_PerformDeviceConfigurationChange,
    VQUSBAudio_AbortDeviceConfigurationChange,
    VQUSBAudio_HasProperty,
    VQUSBAudio_IsPropertySettable,
    VQUSBAudio_GetPropertyDataSize,
    VQUSBAudio_GetPropertyData,
    VQUSBAudio_SetPropertyData,
    VQUSBAudio_StartIO,
    VQUSBAudio_StopIO,
    VQUSBAudio_GetZeroTimeStamp,
    VQUSBAudio_WillDoIOOperation,
    VQUSBAudio_BeginIOOperation,
    VQUSBAudio_DoIOOperation,
    VQUSBAudio_EndIOOperation,
};
// A driver reference is a pointer to a pointer to the table, as in COM: the host calls
// (*driver)->StartIO(driver, ...). The address of this variable is therefore the driver's
// identity, and a copy of the pointer kept elsewhere would not pass IsOurDriver.
AudioServerPlugInDriverInterface* gAudioServerPlugInDriverInterfacePtr =
    &gAudioServerPlugInDriverInterface;
// A plain counter: the host only counts it, nothing is freed.
UInt32 gAudioServerPlugInDriverRefCount = 1;

// Only addresses are compared. inDriver is not dereferenced, so null or a foreign pointer simply
// gives false.
bool IsOurDriver(const void* inDriver) {
  return inDriver == &gAudioServerPlugInDriverInterfacePtr;
}

// Use this only in code that runs under Guarded, directly or through WithObject. Elsewhere the
// exception would leave a C entry and reach the host.
void Require(bool inCondition, OSStatus inStatus) {
  if (!inCondition) throw CAException(inStatus);
}

// Runs the body and turns what it throws into the entry's result.
template <typename Body>
OSStatus Guarded(Body&& inBody) {
  // The host calls through C function pointers and cannot handle a C++ exception, so none may pass
  // this point. Success is returned only when the body ran to its end.
  try {
    inBody();
    return kAudioHardwareNoError;
  } catch (const CAException& exception) {
    // An error raised on purpose keeps its own status, whether it comes from Require or from an
    // object's method.
    return exception.GetError();
  } catch (...) {
    // Anything else, such as std::bad_alloc, carries no status for the host and becomes the
    // general error.
    return kAudioHardwareUnspecifiedError;
  }
}

// The entry pattern: the driver check, then the object by id, held for the
// body and given back when it leaves.
template <typename Body>
OSStatus WithObject(const void* inDriver, bool inPointersValid, AudioObjectID inObjectID,
                    Body&& inBody) {
  // The lookup runs under Guarded as well as the body, so an exception from the object map also
  // ends as a status.
  return Guarded([&] {
    // The order decides which error wins: a foreign driver together with a null address gives the
    // bad object error, not the illegal operation one.
    Require(IsOurDriver(inDriver), kAudioHardwareBadObjectError);
    // The entry works out this flag from the pointers its body dereferences, so the bodies need no
    // null tests for those. A new body that dereferences another pointer has to add it to the
    // flag.
    Require(inPointersValid, kAudioHardwareIllegalOperationError);
    // The reference must be a named local: a temporary would be gone before inBody ran. As a local
    // it lasts until the lambda is left, by return or by exception.
    VQUSBAudioObjectMap::Reference object(inObjectID);
    Require(object.Get() != nullptr, kAudioHardwareBadObjectError);
    inBody(*object.Get());
  });
}

VQUSBAudioDevice& AsDevice(VQUSBAudioObject& inObject) {
  // The pointer form of the cast gives null for another class, which becomes the bad object error.
  // The reference form would throw std::bad_cast, and the host would see only the unspecified
  // error.
  auto* device = dynamic_cast<VQUSBAudioDevice*>(&inObject);
  // The id names an object that is not a device: no device has it.
  Require(device != nullptr, kAudioHardwareBadObjectError);
  return *device;
}

template <typename Body>
OSStatus WithDevice(const void* inDriver, bool inPointersValid, AudioObjectID inDeviceObjectID,
                    Body&& inBody) {
  // The cast happens inside the body, so the object is already held during it and stays held while
  // the device works. A failed cast leaves through the same Guarded as the other checks.
  return WithObject(inDriver, inPointersValid, inDeviceObjectID,
                    [&](VQUSBAudioObject& object) { inBody(AsDevice(object)); });
}

// A qualifier is optional, but a size without its data would be read from
// nowhere.
void RequireQualifier(UInt32 inQualifierDataSize, const void* inQualifierData) {
  // Size 0 passes with or without a pointer; size 4 with a null pointer fails.
  Require(inQualifierDataSize == 0 || inQualifierData != nullptr,
          kAudioHardwareBadPropertySizeError);
}

void RequireProperty(const VQUSBAudioObject& inObject, AudioObjectID inObjectID, pid_t inPID,
                     const AudioObjectPropertyAddress& inAddress) {
  // Asked before the object's other property methods, so that a property it does not have gets one
  // uniform error and those methods are not reached.
  Require(inObject.HasProperty(inObjectID, inPID, inAddress), kAudioHardwareUnknownPropertyError);
}

// IUnknown and the driver interface are both answered with the same reference, as the table begins
// with the IUnknown functions. Each success adds one to the count, which the caller gives back
// through VQUSBAudio_Release.
HRESULT VQUSBAudio_QueryInterface(void* inDriver, REFIID inUUID, LPVOID* outInterface) {
  return Guarded([&] {
    Require(IsOurDriver(inDriver), kAudioHardwareBadObjectError);
    Require(outInterface != nullptr, kAudioHardwareIllegalOperationError);
    // CFEqual compares CF objects, so the raw bytes are made into a CFUUID first. The Create call
    // hands over a reference, which CFOwned takes.
    platform::cf::CFOwned<CFUUIDRef> requested(CFUUIDCreateFromUUIDBytes(nullptr, inUUID));
    Require(requested != nullptr, kAudioHardwareIllegalOperationError);
    if (!CFEqual(requested.get(), IUnknownUUID) &&
        !CFEqual(requested.get(), kAudioServerPlugInDriverInterfaceUUID)) {
      // Thrown rather than returned, because the lambda has no result of its own; Guarded hands
      // the code to the caller.
      throw CAException(kNoInterface);
    }
    // Counted only after the UUID matched, so a refused request leaves the count as it was.
    ++gAudioServerPlugInDriverRefCount;
    *outInterface = &gAudioServerPlugInDriverInterfacePtr;
  });
}

// Returns the new count. A foreign reference gets 0 and leaves the count alone.
ULONG VQUSBAudio_AddRef(void* inDriver) {
  if (!IsOurDriver(inDriver)) return 0;
  return ++gAudioServerPlugInDriverRefCount;
}

// The count starts at 1 for the reference the factory returns. After one QueryInterface it is 2,
// so the second of two releases brings it to 0 and detaches the host.
ULONG VQUSBAudio_Release(void* inDriver) {
  if (!IsOurDriver(inDriver)) return 0;
  // A further release from 0 wraps to 0xFFFFFFFF, which the signed test below reads as -1 and
  // still takes as let go.
  const ULONG count = --gAudioServerPlugInDriverRefCount;
  // The host has let go of the driver: nothing is reported to it any more.
  // Signed: a host loading the plug-in again starts from the count the one
  // before it left.
  if (SInt32(count) <= 0) VQUSBAudioPlugIn::DetachHost();
  return count;
}

// Stores the host reference for the plug-in's later use. Calling it again replaces the stored
// host.
OSStatus VQUSBAudio_Initialize(AudioServerPlugInDriverRef inDriver,
                               AudioServerPlugInHostRef inHost) {
  return Guarded([&] {
    Require(IsOurDriver(inDriver), kAudioHardwareBadObjectError);
    // The instance is asked for before the host is stored: if this throws, sHost keeps its value
    // and the host gets the error.
    VQUSBAudioPlugIn::GetInstance();
    VQUSBAudioPlugIn::sHost = inHost;
  });
}

// The host makes no devices of this plug-in.
OSStatus VQUSBAudio_CreateDevice(AudioServerPlugInDriverRef, CFDictionaryRef,
                                 const AudioServerPlugInClientInfo*, AudioObjectID*) {
  // The result is the same whatever the arguments, so they are neither named nor checked.
  return kAudioHardwareUnsupportedOperationError;
}

// The counterpart of VQUSBAudio_CreateDevice, refused in the same way before the driver or the id
// is looked at.
OSStatus VQUSBAudio_DestroyDevice(AudioServerPlugInDriverRef, AudioObjectID) {
  return kAudioHardwareUnsupportedOperationError;
}

// Clients are not tracked here: the call succeeds without a lookup. The IO entries below likewise
// drop the client id they are given.
OSStatus VQUSBAudio_AddDeviceClient(AudioServerPlugInDriverRef, AudioObjectID,
                                    const AudioServerPlugInClientInfo*) {
  return kAudioHardwareNoError;
}

// Nothing was recorded when the client was added, so there is nothing to undo.
OSStatus VQUSBAudio_RemoveDeviceClient(AudioServerPlugInDriverRef, AudioObjectID,
                                       const AudioServerPlugInClientInfo*) {
  return kAudioHardwareNoError;
}

// The host calls this when it is ready for a change the plug-in requested earlier, and hands back
// the action and info of that request.
OSStatus VQUSBAudio_PerformDeviceConfigurationChange(AudioServerPlugInDriverRef inDriver,
                                                     AudioObjectID inDeviceObjectID,
                                                     UInt64 inChangeAction, void* inChangeInfo) {
  // No pointer is dereferenced here, hence the constant true: inChangeInfo goes to the device as
  // it came, null included.
  return WithDevice(inDriver, true, inDeviceObjectID, [&](VQUSBAudioDevice& device) {
    device.PerformConfigChange(inChangeAction, inChangeInfo);
  });
}

// Called in place of the perform entry when the host will not carry out the requested change. The
// device gets the same action and info, so it can tell which request was dropped.
OSStatus VQUSBAudio_AbortDeviceConfigurationChange(AudioServerPlugInDriverRef inDriver,
                                                   AudioObjectID inDeviceObjectID,
                                                   UInt64 inChangeAction, void* inChangeInfo) {
  return WithDevice(inDriver, true, inDeviceObjectID, [&](VQUSBAudioDevice& device) {
    device.AbortConfigChange(inChangeAction, inChangeInfo);
  });
}

Boolean VQUSBAudio_HasProperty(AudioServerPlugInDriverRef inDriver, AudioObjectID inObjectID,
                               pid_t inClientProcessID,
                               const AudioObjectPropertyAddress* inAddress) {
  // The return type has no room for a status, so the result of WithObject is dropped. A foreign
  // driver, a null address, an unknown id and an exception all leave this false.
  bool has = false;
  WithObject(inDriver, inAddress != nullptr, inObjectID, [&](VQUSBAudioObject& object) {
    has = object.HasProperty(inObjectID, inClientProcessID, *inAddress);
  });
  return has;
}

OSStatus VQUSBAudio_IsPropertySettable(AudioServerPlugInDriverRef inDriver,
                                       AudioObjectID inObjectID, pid_t inClientProcessID,
                                       const AudioObjectPropertyAddress* inAddress,
                                       Boolean* outIsSettable) {
  return WithObject(
      inDriver, inAddress && outIsSettable, inObjectID, [&](VQUSBAudioObject& object) {
        // Without this check an unknown property could be answered as merely read-only.
        // *outIsSettable is written only after the check has passed.
        RequireProperty(object, inObjectID, inClientProcessID, *inAddress);
        *outIsSettable = object.IsPropertySettable(inObjectID, inClientProcessID, *inAddress);
      });
}

// A caller asks for the size here before it fetches the data. The qualifier and property checks
// are those of VQUSBAudio_GetPropertyData, in the same order, so a request that fails them gets
// the same error from both.
OSStatus VQUSBAudio_GetPropertyDataSize(AudioServerPlugInDriverRef inDriver,
                                        AudioObjectID inObjectID, pid_t inClientProcessID,
                                        const AudioObjectPropertyAddress* inAddress,
                                        UInt32 inQualifierDataSize, const void* inQualifierData,
                                        UInt32* outDataSize) {
  return WithObject(inDriver, inAddress && outDataSize, inObjectID, [&](VQUSBAudioObject& object) {
    RequireQualifier(inQualifierDataSize, inQualifierData);
    RequireProperty(object, inObjectID, inClientProcessID, *inAddress);
    *outDataSize = object.GetPropertyDataSize(inObjectID, inClientProcessID, *inAddress,
                                              inQualifierDataSize, inQualifierData);
  });
}

// An unknown object is reported as '!obj': answering success would leave the
// caller reading a size and data that nothing wrote.
OSStatus VQUSBAudio_GetPropertyData(AudioServerPlugInDriverRef inDriver, AudioObjectID inObjectID,
                                    pid_t inClientProcessID,
                                    const AudioObjectPropertyAddress* inAddress,
                                    UInt32 inQualifierDataSize, const void* inQualifierData,
                                    UInt32 inDataSize, UInt32* outDataSize, void* outData) {
  return WithObject(
      inDriver, inAddress && outDataSize && outData, inObjectID, [&](VQUSBAudioObject& object) {
        RequireQualifier(inQualifierDataSize, inQualifierData);
        RequireProperty(object, inObjectID, inClientProcessID, *inAddress);
        // inDataSize is the room the caller has at outData, and *outDataSize is where the size
        // goes. This entry does not compare the room with the property's size, so the object gets
        // both.
        object.GetPropertyData(inObjectID, inClientProcessID, *inAddress, inQualifierDataSize,
                               inQualifierData, inDataSize, *outDataSize, outData);
      });
}

OSStatus VQUSBAudio_SetPropertyData(AudioServerPlugInDriverRef inDriver, AudioObjectID inObjectID,
                                    pid_t inClientProcessID,
                                    const AudioObjectPropertyAddress* inAddress,
                                    UInt32 inQualifierDataSize, const void* inQualifierData,
                                    UInt32 inDataSize, const void* inData) {
  // Only the address is dereferenced here, so only it is in the pointer check. inData and its size
  // go to the object as they came.
  return WithObject(inDriver, inAddress != nullptr, inObjectID, [&](VQUSBAudioObject& object) {
    RequireQualifier(inQualifierDataSize, inQualifierData);
    RequireProperty(object, inObjectID, inClientProcessID, *inAddress);
    // This comes after the property check so that the two cases stay apart: a missing property
    // gives the unknown property error, a read-only one the unsupported operation error. The
    // setter is reached in neither.
    Require(object.IsPropertySettable(inObjectID, inClientProcessID, *inAddress),
            kAudioHardwareUnsupportedOperationError);
    object.SetPropertyData(inObjectID, inClientProcessID, *inAddress, inQualifierDataSize,
                           inQualifierData, inDataSize, inData);
  });
}

// The device gets one StartIO for each accepted call and is not told which client it is for.
// Matching starts with stops therefore has to go by number, not by client.
OSStatus VQUSBAudio_StartIO(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID,
                            UInt32) {
  return WithDevice(inDriver, true, inDeviceObjectID,
                    [&](VQUSBAudioDevice& device) { device.StartIO(); });
}

// Mirrors VQUSBAudio_StartIO: one StopIO on the device for each accepted call, again without the
// client.
OSStatus VQUSBAudio_StopIO(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID,
                           UInt32) {
  return WithDevice(inDriver, true, inDeviceObjectID,
                    [&](VQUSBAudioDevice& device) { device.StopIO(); });
}

// The host derives the device's clock from successive pairs of sample time and host time, and a
// changed seed tells it that the timeline has started anew.
OSStatus VQUSBAudio_GetZeroTimeStamp(AudioServerPlugInDriverRef inDriver,
                                     AudioObjectID inDeviceObjectID, UInt32, Float64* outSampleTime,
                                     UInt64* outHostTime, UInt64* outSeed) {
  return WithDevice(inDriver, outSampleTime && outHostTime && outSeed, inDeviceObjectID,
                    [&](VQUSBAudioDevice& device) {
                      // The three results go straight to the host's variables, which is why all
                      // three pointers are required above.
                      device.GetZeroTimeStamp(*outSampleTime, *outHostTime, *outSeed);
                    });
}

OSStatus VQUSBAudio_WillDoIOOperation(AudioServerPlugInDriverRef inDriver,
                                      AudioObjectID inDeviceObjectID, UInt32, UInt32 inOperationID,
                                      Boolean* outWillDo, Boolean* outWillDoInPlace) {
  return WithDevice(inDriver, outWillDo && outWillDoInPlace, inDeviceObjectID,
                    [&](VQUSBAudioDevice& device) {
                      // The device fills bools, while the host's results are Booleans, an unsigned
                      // char type a bool reference cannot bind to. Starting from false, an
                      // operation the device leaves untouched is declined. The host's variables
                      // are written only once the device has returned without throwing.
                      bool willDo = false;
                      bool willDoInPlace = false;
                      device.WillDoIOOperation(inOperationID, willDo, willDoInPlace);
                      *outWillDo = willDo;
                      *outWillDoInPlace = willDoInPlace;
                    });
}

OSStatus VQUSBAudio_BeginIOOperation(AudioServerPlugInDriverRef inDriver,
                                     AudioObjectID inDeviceObjectID, UInt32, UInt32 inOperationID,
                                     UInt32 inIOBufferFrameSize,
                                     const AudioServerPlugInIOCycleInfo* inIOCycleInfo) {
  // Begin, Do and End surround one operation of an IO cycle and run on the host's IO thread. Each
  // is a call of its own, with its own driver check and device lookup, so no reference is held
  // from one to the next.
  return WithDevice(inDriver, inIOCycleInfo != nullptr, inDeviceObjectID,
                    [&](VQUSBAudioDevice& device) {
                      device.BeginIOOperation(inOperationID, inIOBufferFrameSize, *inIOCycleInfo);
                    });
}

OSStatus VQUSBAudio_DoIOOperation(AudioServerPlugInDriverRef inDriver,
                                  AudioObjectID inDeviceObjectID, AudioObjectID inStreamObjectID,
                                  UInt32, UInt32 inOperationID, UInt32 inIOBufferFrameSize,
                                  const AudioServerPlugInIOCycleInfo* inIOCycleInfo,
                                  void* ioMainBuffer, void* ioSecondaryBuffer) {
  // The object looked up and held is the device; the stream id is passed on without a lookup. The
  // buffers are left out of the pointer check because an operation done in place uses only the
  // main one, so the device sees them as the host gave them.
  return WithDevice(inDriver, inIOCycleInfo != nullptr, inDeviceObjectID,
                    [&](VQUSBAudioDevice& device) {
                      device.DoIOOperation(inStreamObjectID, inOperationID, inIOBufferFrameSize,
                                           *inIOCycleInfo, ioMainBuffer, ioSecondaryBuffer);
                    });
}

OSStatus VQUSBAudio_EndIOOperation(AudioServerPlugInDriverRef inDriver,
                                   AudioObjectID inDeviceObjectID, UInt32, UInt32 inOperationID,
                                   UInt32 inIOBufferFrameSize,
                                   const AudioServerPlugInIOCycleInfo* inIOCycleInfo) {
  // Makes the same checks as the begin entry. The cycle info is required because the body passes
  // it on by reference.
  return WithDevice(inDriver, inIOCycleInfo != nullptr, inDeviceObjectID,
                    [&](VQUSBAudioDevice& device) {
                      device.EndIOOperation(inOperationID, inIOBufferFrameSize, *inIOCycleInfo);
                    });
}

}  // namespace

// Gives other source files the same address that IsOurDriver accepts. The reference count is not
// touched.
AudioServerPlugInDriverRef VQUSBAudioDriverRef() {
  return &gAudioServerPlugInDriverInterfacePtr;
}

// The CFPlugIn factory: CoreFoundation calls it with the plug-in type it wants, and null means
// that this plug-in does not make that type. The allocator is ignored, since the returned driver
// is static.
void* VQUSBAudio_Create(CFAllocatorRef, CFUUIDRef inRequestedTypeUUID) {
  // The null test has to come first, as CFEqual must not be given null.
  if (!inRequestedTypeUUID || !CFEqual(inRequestedTypeUUID, kAudioServerPlugInTypeUUID)) {
    return nullptr;
  }
  // Asks for the instance ahead of VQUSBAudio_Initialize, which asks for it again and then stores
  // the host.
  VQUSBAudioPlugIn::GetInstance();
  // No reference is added here: the count's starting value of 1 already stands for this one.
  return VQUSBAudioDriverRef();
}
