#pragma once
// The HAL client calls: how a program outside the audio server reads and sets
// the properties of the system object and of the devices the audio server
// publishes, hears about their changes, and runs IO on a device. Every
// process shares one set of published objects.

#include <CoreAudio/AudioHardwareBase.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { kAudioObjectSystemObject = 1 };

enum {
  // System object: the published devices, an array of AudioObjectID in the
  // order they were published.
  kAudioHardwarePropertyDevices = 0x64657623,  // 'dev#'
  // System object: the device whose 'uid ' equals the CFString qualifier, an
  // AudioObjectID; kAudioObjectUnknown when no device has it.
  kAudioHardwarePropertyTranslateUIDToDevice = 0x75696464,  // 'uidd'
  // System object: the CFRunLoopRef that notifications are delivered on.
  // Always null here: listeners run on the notification thread, and null is
  // the only value that may be set.
  kAudioHardwarePropertyRunLoop = 0x726E6C70  // 'rnlp'
};

enum {
  kAudioDevicePropertyScopeInput = kAudioObjectPropertyScopeInput,
  kAudioDevicePropertyScopeOutput = kAudioObjectPropertyScopeOutput
};

enum {
  // Device: the format of the first stream of the scope.
  kAudioDevicePropertyStreamFormat = kAudioStreamPropertyVirtualFormat,
  // Device: reported when something about the device changed; no value.
  kAudioDevicePropertyDeviceHasChanged = 0x64696666,  // 'diff'
  // Device: the pid_t of the process that owns the device, -1 when none.
  kAudioDevicePropertyHogMode = 0x6F696E6B  // 'oink'
};

// Called on the process's one notification thread, one call at a time, never
// under a lock of the audio objects.
typedef OSStatus (*AudioObjectPropertyListenerProc)(AudioObjectID inObjectID,
                                                    UInt32 inNumberAddresses,
                                                    const AudioObjectPropertyAddress* inAddresses,
                                                    void* inClientData);

// Called on the device's IO thread once per IO cycle; the output buffers
// come zeroed.
typedef OSStatus (*AudioDeviceIOProc)(AudioObjectID inDevice, const AudioTimeStamp* inNow,
                                      const AudioBufferList* inInputData,
                                      const AudioTimeStamp* inInputTime,
                                      AudioBufferList* outOutputData,
                                      const AudioTimeStamp* inOutputTime, void* inClientData);
// Names one registration of an IO proc; not callable.
typedef AudioDeviceIOProc AudioDeviceIOProcID;

Boolean AudioObjectHasProperty(AudioObjectID inObjectID,
                               const AudioObjectPropertyAddress* inAddress);

// An unknown object is '!obj', an unknown property 'who?', a missing
// address or answer 'nope'.
OSStatus AudioObjectIsPropertySettable(AudioObjectID inObjectID,
                                       const AudioObjectPropertyAddress* inAddress,
                                       Boolean* outIsSettable);

OSStatus AudioObjectGetPropertyDataSize(AudioObjectID inObjectID,
                                        const AudioObjectPropertyAddress* inAddress,
                                        UInt32 inQualifierDataSize, const void* inQualifierData,
                                        UInt32* outDataSize);

// ioDataSize brings the room in outData and takes back the bytes written; a
// room smaller than one value is '!siz'. An unknown object is '!obj', an
// unknown property 'who?', a missing address, size or buffer 'nope'.
OSStatus AudioObjectGetPropertyData(AudioObjectID inObjectID,
                                    const AudioObjectPropertyAddress* inAddress,
                                    UInt32 inQualifierDataSize, const void* inQualifierData,
                                    UInt32* ioDataSize, void* outData);

// A property that cannot be set is 'unop'; data of the wrong size '!siz'.
OSStatus AudioObjectSetPropertyData(AudioObjectID inObjectID,
                                    const AudioObjectPropertyAddress* inAddress,
                                    UInt32 inQualifierDataSize, const void* inQualifierData,
                                    UInt32 inDataSize, const void* inData);

// The address may hold wildcards. Adding the same listener twice keeps one.
// A listener hears the changes reported after it was added. Removing waits
// for a call of that listener in progress, unless called on the notification
// thread itself, so its client data may be freed afterwards; it never waits
// for other listeners.
OSStatus AudioObjectAddPropertyListener(AudioObjectID inObjectID,
                                        const AudioObjectPropertyAddress* inAddress,
                                        AudioObjectPropertyListenerProc inListener,
                                        void* inClientData);
OSStatus AudioObjectRemovePropertyListener(AudioObjectID inObjectID,
                                           const AudioObjectPropertyAddress* inAddress,
                                           AudioObjectPropertyListenerProc inListener,
                                           void* inClientData);

// IO on a device: register a proc, start and stop it (a null proc id starts
// and stops the device without a proc), destroy the registration. Stopping
// or destroying waits for a call of that proc in progress, unless called on
// the device's IO thread (from a proc). The system object answers '!dev'.
OSStatus AudioDeviceCreateIOProcID(AudioObjectID inDevice, AudioDeviceIOProc inProc,
                                   void* inClientData, AudioDeviceIOProcID* outIOProcID);
OSStatus AudioDeviceDestroyIOProcID(AudioObjectID inDevice, AudioDeviceIOProcID inIOProcID);
OSStatus AudioDeviceStart(AudioObjectID inDevice, AudioDeviceIOProcID inProcID);
OSStatus AudioDeviceStop(AudioObjectID inDevice, AudioDeviceIOProcID inProcID);

#ifdef __cplusplus
}
#endif
