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

// The device, stream and control properties that plug-in devices answer.
enum {
  kAudioDevicePropertyConfigurationApplication = 0x63617070,        // 'capp'
  kAudioDevicePropertyClockDomain = 0x636C6B64,                     // 'clkd'
  kAudioDevicePropertyDeviceIsRunning = 0x676F696E,                 // 'goin'
  kAudioDevicePropertyIsHidden = 0x6869646E,                        // 'hidn'
  kAudioDevicePropertyDeviceIsAlive = 0x6C69766E,                   // 'livn'
  kAudioObjectPropertyManufacturer = 0x6C6D616B,                    // 'lmak'
  kAudioDevicePropertyModelUID = 0x6D756964,                        // 'muid'
  kAudioDevicePropertyAvailableNominalSampleRates = 0x6E737223,     // 'nsr#'
  kAudioDevicePropertyNominalSampleRate = 0x6E737274,               // 'nsrt'
  kAudioDevicePropertyZeroTimeStampPeriod = 0x72696E67,             // 'ring'
  kAudioDevicePropertyTransportType = 0x7472616E,                   // 'tran'
  kAudioDevicePropertyIcon = 0x69636F6E,                            // 'icon'
  kAudioObjectPropertyElementName = 0x6C63686E,                     // 'lchn'
  kAudioDevicePropertyPreferredChannelsForStereo = 0x64636832,      // 'dch2'
  kAudioDevicePropertyDeviceCanBeDefaultDevice = 0x64666C74,        // 'dflt'
  kAudioDevicePropertyDeviceCanBeDefaultSystemDevice = 0x73666C74,  // 'sflt'
  kAudioDevicePropertyLatency = 0x6C746E63,                         // 'ltnc'
  kAudioDevicePropertySafetyOffset = 0x73616674,                    // 'saft'
  kAudioDevicePropertyPreferredChannelLayout = 0x73726E64,          // 'srnd'
  kAudioStreamPropertyDirection = 0x73646972,                       // 'sdir'
  kAudioStreamPropertyStartingChannel = 0x7363686E,                 // 'schn'
  kAudioStreamPropertyTerminalType = 0x7465726D,                    // 'term'
  kAudioStreamPropertyLatency = 0x6C746E63,                         // 'ltnc'
  kAudioStreamPropertyIsActive = 0x73616374,                        // 'sact'
  kAudioStreamPropertyPhysicalFormat = 0x70667420,                  // 'pft '
  kAudioStreamPropertyAvailablePhysicalFormats = 0x70667461,        // 'pfta'
  kAudioStreamPropertyAvailableVirtualFormats = 0x73666D61,         // 'sfma'
  kAudioControlPropertyScope = 0x63736370,                          // 'cscp'
  kAudioControlPropertyElement = 0x63656C6D,                        // 'celm'
  kAudioSelectorControlPropertyAvailableItems = 0x73636169,         // 'scai'
  kAudioSelectorControlPropertyCurrentItem = 0x73636369,            // 'scci'
  kAudioSelectorControlPropertyItemName = 0x7363696E                // 'scin'
};

#ifdef __cplusplus
}
#endif
