#pragma once
// Object, property and error vocabulary of the Core Audio stand-in, shared by
// the HAL client calls and the objects that the audio server publishes: one
// definition for both sides.

#include <CoreAudio/CoreAudioTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef UInt32 AudioObjectID;
typedef UInt32 AudioObjectPropertySelector;
typedef UInt32 AudioObjectPropertyScope;
typedef UInt32 AudioObjectPropertyElement;

typedef struct AudioObjectPropertyAddress {
  AudioObjectPropertySelector mSelector;
  AudioObjectPropertyScope mScope;
  AudioObjectPropertyElement mElement;
} AudioObjectPropertyAddress;

// Four-character codes, written as numbers so no compiler sees a
// multi-character constant.
enum {
  kAudioHardwareNoError = 0,
  kAudioHardwareUnknownPropertyError = 0x77686F3F,      // 'who?'
  kAudioHardwareBadPropertySizeError = 0x2173697A,      // '!siz'
  kAudioHardwareIllegalOperationError = 0x6E6F7065,     // 'nope'
  kAudioHardwareBadObjectError = 0x216F626A,            // '!obj'
  kAudioHardwareBadDeviceError = 0x21646576,            // '!dev'
  kAudioHardwareUnsupportedOperationError = 0x756E6F70  // 'unop'
};

enum { kAudioObjectUnknown = 0 };

enum {
  kAudioObjectPropertyScopeGlobal = 0x676C6F62,   // 'glob'
  kAudioObjectPropertyScopeInput = 0x696E7074,    // 'inpt'
  kAudioObjectPropertyScopeOutput = 0x6F757470,   // 'outp'
  kAudioObjectPropertyScopeWildcard = 0x2A2A2A2A  // '****'
};

enum { kAudioObjectPropertyElementMain = 0, kAudioObjectPropertyElementWildcard = 0xFFFFFFFF };

enum {
  kAudioObjectPropertySelectorWildcard = 0x2A2A2A2A,  // '****'
  // The object's name, a CFString the caller releases.
  kAudioObjectPropertyName = 0x6C6E616D  // 'lnam'
};

enum {
  // The device's persistent identifier, a CFString the caller releases.
  kAudioDevicePropertyDeviceUID = 0x75696420,  // 'uid '
  // A UInt32, not 0 while any process runs IO on the device.
  kAudioDevicePropertyDeviceIsRunningSomewhere = 0x676F6E65  // 'gone'
};

// A stream's format as clients see it, an AudioStreamBasicDescription.
enum { kAudioStreamPropertyVirtualFormat = 0x73666D74 };  // 'sfmt'

#ifdef __cplusplus
}
#endif
