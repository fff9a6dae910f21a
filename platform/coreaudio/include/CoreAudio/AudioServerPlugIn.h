/*
 * Sets out the two function tables through which the audio server and a plug-in call each other.
 * The server calls through AudioServerPlugInDriverInterface, and Initialize gives the plug-in the
 * host table for calls in the other direction. Devices come and go through CreateDevice and
 * DestroyDevice, and property calls name an object, the asking process and an address. IO calls
 * name a device and a client id, and one cycle's operations share one
 * AudioServerPlugInIOCycleInfo. Both tables are plain structs, so the server and its plug-ins must
 * be built with the same entries in the same order.
 */
#pragma once
// The audio server's plug-in interface: the driver interface that a HAL
// plug-in hands the server through its CFPlugIn factory, the host interface
// the server hands back at Initialize, and the records of device clients and
// IO cycles. The object, property and status vocabulary is the client
// face's own (AudioHardwareBase.h), so both sides use one definition.

#include <CoreAudio/AudioHardwareBase.h>
#include <CoreFoundation/CoreFoundation.h>
#include <IOKit/IOCFPlugIn.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

// 443ABAB8-E7B3-491A-B985-BEB9187030DB
#define kAudioServerPlugInTypeUUID                                                              \
  CFUUIDGetConstantUUIDWithBytes(nullptr, 0x44, 0x3A, 0xBA, 0xB8, 0xE7, 0xB3, 0x49, 0x1A, 0xB9, \
                                 0x85, 0xBE, 0xB9, 0x18, 0x70, 0x30, 0xDB)
// EEA5773D-CC43-49F1-8E00-8F96E7D23B17
#define kAudioServerPlugInDriverInterfaceUUID                                                   \
  CFUUIDGetConstantUUIDWithBytes(nullptr, 0xEE, 0xA5, 0x77, 0x3D, 0xCC, 0x43, 0x49, 0xF1, 0x8E, \
                                 0x00, 0x8F, 0x96, 0xE7, 0xD2, 0x3B, 0x17)
// 00000000-0000-0000-C000-000000000046
#define IUnknownUUID                                                                            \
  CFUUIDGetConstantUUIDWithBytes(nullptr, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, \
                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

// Like the other codes, this packs four ASCII characters with the first in the highest byte: 0x77,
// 0x68, 0x61, 0x74 spell 'what'. ASCII stays below 0x80, so such a code is positive in a signed
// OSStatus and differs from kAudioHardwareNoError, which is 0.
enum { kAudioHardwareUnspecifiedError = 0x77686174 };  // 'what'
enum { kAudioHardwareNotRunningError = 0x73746F70 };   // 'stop'

typedef UInt32 AudioClassID;

// The first entry is an object id and the rest are class codes. The id has the same number as
// kAudioObjectSystemObject of the client calls, so a bare 1 does not tell which of the two is
// meant.
enum {
  kAudioObjectPlugInObject = 1,
  kAudioObjectClassID = 0x616F626A,             // 'aobj'
  kAudioPlugInClassID = 0x61706C67,             // 'aplg'
  kAudioDeviceClassID = 0x61646576,             // 'adev'
  kAudioStreamClassID = 0x61737472,             // 'astr'
  kAudioControlClassID = 0x6163746C,            // 'actl'
  kAudioSelectorControlClassID = 0x736C6374,    // 'slct'
  kAudioClockSourceControlClassID = 0x636C636B  // 'clck'
};

enum {
  kAudioObjectPropertyBaseClass = 0x62636C73,      // 'bcls'
  kAudioObjectPropertyClass = 0x636C6173,          // 'clas'
  kAudioObjectPropertyOwner = 0x73746476,          // 'stdv'
  kAudioObjectPropertyOwnedObjects = 0x6F776E64,   // 'ownd'
  // Same number as kAudioHardwarePropertyDevices, so one switch cannot hold both as case labels.
  kAudioPlugInPropertyDeviceList = 0x64657623,     // 'dev#'
  kAudioDevicePropertyStreams = 0x73746D23,        // 'stm#'
  kAudioObjectPropertyControlList = 0x6374726C,    // 'ctrl'
  kAudioDevicePropertyRelatedDevices = 0x616B696E  // 'akin'
};

enum {
  kAudioPlugInPropertyResourceBundle = 0x72737263,        // 'rsrc'
  // Same number as kAudioHardwarePropertyTranslateUIDToDevice; the object asked tells the two
  // apart, not the selector.
  kAudioPlugInPropertyTranslateUIDToDevice = 0x75696464,  // 'uidd'
};

// The IO operations of one cycle, in the order the server runs them.
enum {
  // The values are character codes, not positions, so they cannot be compared to find which
  // operation runs first: ReadInput (0x72656164) is greater than ConvertInput (0x63696E70) yet
  // comes before it.
  kAudioServerPlugInIOOperationThread = 0x74687264,         // 'thrd'
  kAudioServerPlugInIOOperationCycle = 0x6379636C,          // 'cycl'
  kAudioServerPlugInIOOperationReadInput = 0x72656164,      // 'read'
  kAudioServerPlugInIOOperationConvertInput = 0x63696E70,   // 'cinp'
  kAudioServerPlugInIOOperationProcessInput = 0x70696E70,   // 'pinp'
  kAudioServerPlugInIOOperationProcessOutput = 0x706F7574,  // 'pout'
  kAudioServerPlugInIOOperationMixOutput = 0x6D697878,      // 'mixx'
  kAudioServerPlugInIOOperationProcessMix = 0x706D6978,     // 'pmix'
  kAudioServerPlugInIOOperationConvertMix = 0x636D6978,     // 'cmix'
  kAudioServerPlugInIOOperationWriteMix = 0x77726974        // 'writ'
};

// IO calls name a client by mClientID, while property calls carry only a process id. A plug-in
// that keeps mBundleID after the call must retain the string, as the record itself gives it no
// reference.
typedef struct AudioServerPlugInClientInfo {
  UInt32 mClientID;
  pid_t mProcessID;
  Boolean mIsNativeEndian;
  CFStringRef mBundleID;
} AudioServerPlugInClientInfo;

typedef struct AudioServerPlugInIOCycleInfo {
  UInt64 mIOCycleCounter;
  // The nominal size only; each operation call brings its own frame count in inIOBufferFrameSize.
  UInt32 mNominalIOBufferFrameSize;
  AudioTimeStamp mInputTime;
  AudioTimeStamp mOutputTime;
  AudioTimeStamp mMainHostTicksPerFrame;
  AudioTimeStamp mCurrentTime;
} AudioServerPlugInIOCycleInfo;

// Declared ahead of its body because the table's own entries take a reference to it as their first
// argument.
typedef struct AudioServerPlugInHostInterface AudioServerPlugInHostInterface;
typedef const AudioServerPlugInHostInterface* AudioServerPlugInHostRef;

// What the server offers its plug-in, from any of the server's threads.
struct AudioServerPlugInHostInterface {
  // Tells the server that these properties of the object changed.
  OSStatus (*PropertiesChanged)(AudioServerPlugInHostRef inHost, AudioObjectID inObjectID,
                                UInt32 inNumberAddresses,
                                const AudioObjectPropertyAddress* inAddresses);
  // The plug-in's persistent storage, a property list per key; the copy is
  // the caller's.
  OSStatus (*CopyFromStorage)(AudioServerPlugInHostRef inHost, CFStringRef inKey,
                              CFPropertyListRef* outData);
  OSStatus (*WriteToStorage)(AudioServerPlugInHostRef inHost, CFStringRef inKey,
                             CFPropertyListRef inData);
  OSStatus (*DeleteFromStorage)(AudioServerPlugInHostRef inHost, CFStringRef inKey);
  // Asks the server to stop the device's IO and call
  // PerformDeviceConfigurationChange with the same action and info.
  OSStatus (*RequestDeviceConfigurationChange)(AudioServerPlugInHostRef inHost,
                                               AudioObjectID inDeviceObjectID,
                                               UInt64 inChangeAction, void* inChangeInfo);
};

typedef struct AudioServerPlugInDriverInterface AudioServerPlugInDriverInterface;
// A pointer to a pointer to the table, as COM requires: a call reads (*driver)->StartIO(driver,
// ...). The host reference has one level less: host->PropertiesChanged(host, ...).
typedef AudioServerPlugInDriverInterface** AudioServerPlugInDriverRef;

// The plug-in's entries in the order the server knows them.
struct AudioServerPlugInDriverInterface {
  // Expands to the COM head: a reserved pointer, QueryInterface, AddRef and Release. It has to
  // stay first, since a caller holding the object only as IUnknown finds these entries by their
  // position.
  IUNKNOWN_C_GUTS;
  // No other entry passes the host table, so a plug-in that wants to report changes or use storage
  // later has to keep inHost from here.
  OSStatus (*Initialize)(AudioServerPlugInDriverRef inDriver, AudioServerPlugInHostRef inHost);
  OSStatus (*CreateDevice)(AudioServerPlugInDriverRef inDriver, CFDictionaryRef inDescription,
                           const AudioServerPlugInClientInfo* inClientInfo,
                           AudioObjectID* outDeviceObjectID);
  OSStatus (*DestroyDevice)(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID);
  OSStatus (*AddDeviceClient)(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID,
                              const AudioServerPlugInClientInfo* inClientInfo);
  OSStatus (*RemoveDeviceClient)(AudioServerPlugInDriverRef inDriver,
                                 AudioObjectID inDeviceObjectID,
                                 const AudioServerPlugInClientInfo* inClientInfo);
  // inChangeInfo is an untyped pointer that comes back from RequestDeviceConfigurationChange, so
  // what it points to must outlive that request.
  OSStatus (*PerformDeviceConfigurationChange)(AudioServerPlugInDriverRef inDriver,
                                               AudioObjectID inDeviceObjectID,
                                               UInt64 inChangeAction, void* inChangeInfo);
  // Takes the same action and info as the perform entry, so a plug-in that allocated the info has
  // to release it on this path too.
  OSStatus (*AbortDeviceConfigurationChange)(AudioServerPlugInDriverRef inDriver,
                                             AudioObjectID inDeviceObjectID, UInt64 inChangeAction,
                                             void* inChangeInfo);
  // Returns no status, so an unknown object can only be answered with false.
  Boolean (*HasProperty)(AudioServerPlugInDriverRef inDriver, AudioObjectID inObjectID,
                         pid_t inClientProcessID, const AudioObjectPropertyAddress* inAddress);
  OSStatus (*IsPropertySettable)(AudioServerPlugInDriverRef inDriver, AudioObjectID inObjectID,
                                 pid_t inClientProcessID,
                                 const AudioObjectPropertyAddress* inAddress,
                                 Boolean* outIsSettable);
  OSStatus (*GetPropertyDataSize)(AudioServerPlugInDriverRef inDriver, AudioObjectID inObjectID,
                                  pid_t inClientProcessID,
                                  const AudioObjectPropertyAddress* inAddress,
                                  UInt32 inQualifierDataSize, const void* inQualifierData,
                                  UInt32* outDataSize);
  // The client call's single ioDataSize is split here: inDataSize is the room and outDataSize the
  // bytes written. Reading an AudioStreamBasicDescription passes 40 in the first and gets 40 back
  // in the second.
  OSStatus (*GetPropertyData)(AudioServerPlugInDriverRef inDriver, AudioObjectID inObjectID,
                              pid_t inClientProcessID, const AudioObjectPropertyAddress* inAddress,
                              UInt32 inQualifierDataSize, const void* inQualifierData,
                              UInt32 inDataSize, UInt32* outDataSize, void* outData);
  OSStatus (*SetPropertyData)(AudioServerPlugInDriverRef inDriver, AudioObjectID inObjectID,
                              pid_t inClientProcessID, const AudioObjectPropertyAddress* inAddress,
                              UInt32 inQualifierDataSize, const void* inQualifierData,
                              UInt32 inDataSize, const void* inData);
  // Several clients may run IO on one device at once, so a plug-in has to keep the device going
  // until the last of them has stopped.
  OSStatus (*StartIO)(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID,
                      UInt32 inClientID);
  OSStatus (*StopIO)(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID,
                     UInt32 inClientID);
  // Pairs a sample time with the host time at which it occurred, from which the server works out
  // the device's real rate. With a period of 480 frames at 48000 Hz, successive pairs lie 480
  // samples and about 10,000,000 ticks of one nanosecond apart. A changed seed means the timeline
  // restarted, so pairs with different seeds must not be compared.
  OSStatus (*GetZeroTimeStamp)(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID,
                               UInt32 inClientID, Float64* outSampleTime, UInt64* outHostTime,
                               UInt64* outSeed);
  // Gives two answers: whether the operation is wanted at all, and whether it works within the
  // main buffer or needs the secondary one as well.
  OSStatus (*WillDoIOOperation)(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID,
                                UInt32 inClientID, UInt32 inOperationID, Boolean* outWillDo,
                                Boolean* outWillDoInPlace);
  // Takes no stream id, unlike DoIOOperation: begin and end bracket the operation for the device
  // as a whole, with the per-stream work between them.
  OSStatus (*BeginIOOperation)(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID,
                               UInt32 inClientID, UInt32 inOperationID, UInt32 inIOBufferFrameSize,
                               const AudioServerPlugInIOCycleInfo* inIOCycleInfo);
  // The buffers carry no byte size; it follows from the frame count and the stream's format. For
  // 512 frames of two-channel 32-bit float, 8 bytes a frame, that is 4096 bytes. The call runs
  // within the IO cycle, so blocking here can make the cycle miss its deadline.
  OSStatus (*DoIOOperation)(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID,
                            AudioObjectID inStreamObjectID, UInt32 inClientID, UInt32 inOperationID,
                            UInt32 inIOBufferFrameSize,
                            const AudioServerPlugInIOCycleInfo* inIOCycleInfo, void* ioMainBuffer,
                            void* ioSecondaryBuffer);
  OSStatus (*EndIOOperation)(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID,
                             UInt32 inClientID, UInt32 inOperationID, UInt32 inIOBufferFrameSize,
                             const AudioServerPlugInIOCycleInfo* inIOCycleInfo);
};

#ifdef __cplusplus
}
#endif
