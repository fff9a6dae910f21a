#pragma once
// The HAL client calls: how a program outside the audio server reads the
// system object and the devices the audio server publishes, and hears about
// their changes. Every process shares one set of published objects.

#include <CoreAudio/AudioHardwareBase.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { kAudioObjectSystemObject = 1 };

enum {
  // System object: the published devices, an array of AudioObjectID in the
  // order they were published.
  kAudioHardwarePropertyDevices = 0x64657623  // 'dev#'
};

// Called on the thread that reported the change, never under the registry's
// lock; one report at a time.
typedef OSStatus (*AudioObjectPropertyListenerProc)(AudioObjectID inObjectID,
                                                    UInt32 inNumberAddresses,
                                                    const AudioObjectPropertyAddress* inAddresses,
                                                    void* inClientData);

Boolean AudioObjectHasProperty(AudioObjectID inObjectID,
                               const AudioObjectPropertyAddress* inAddress);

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

// The address may hold wildcards. Adding the same listener twice keeps one;
// removing waits for any call of it in progress on another thread, so its
// client data may be freed afterwards.
OSStatus AudioObjectAddPropertyListener(AudioObjectID inObjectID,
                                        const AudioObjectPropertyAddress* inAddress,
                                        AudioObjectPropertyListenerProc inListener,
                                        void* inClientData);
OSStatus AudioObjectRemovePropertyListener(AudioObjectID inObjectID,
                                           const AudioObjectPropertyAddress* inAddress,
                                           AudioObjectPropertyListenerProc inListener,
                                           void* inClientData);

#ifdef __cplusplus
}
#endif
