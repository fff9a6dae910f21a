#pragma once
// Object, property and error vocabulary of the Core Audio stand-in, shared by
// the HAL client calls and the objects that the audio server publishes.

#include <MacTypes.h>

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
  kAudioHardwareUnsupportedOperationError = 0x756E6F70  // 'unop'
};

enum { kAudioObjectUnknown = 0 };

enum {
  kAudioObjectPropertyScopeGlobal = 0x676C6F62,   // 'glob'
  kAudioObjectPropertyScopeWildcard = 0x2A2A2A2A  // '****'
};

enum { kAudioObjectPropertyElementMain = 0, kAudioObjectPropertyElementWildcard = 0xFFFFFFFF };

enum {
  kAudioObjectPropertySelectorWildcard = 0x2A2A2A2A,  // '****'
  // The object's name, a CFString the caller releases.
  kAudioObjectPropertyName = 0x6C6E616D  // 'lnam'
};

#ifdef __cplusplus
}
#endif
