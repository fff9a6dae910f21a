/*
 * Answers Core Audio property calls for a device, its two streams and its clock source control
 * from static tables keyed by selector. The constructor turns an object ID into a target, Find
 * picks that target's entry and lays the device's own override over it, and the public calls act
 * on the merged entry or fall back to VQUSBAudioObject when there is none. A read fills a Value,
 * which owns a CF object until Get hands it to the caller. Writes of rate, mixability and clock
 * source end in a configuration change request, not in a direct change of the device.
 */
#include "VQUSBAudioDeviceProperties.h"

#include <CAException.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "VQUSBAudioDevice.h"

namespace {

using Value = VQUSBAudioDeviceProperties::Value;
using Request = VQUSBAudioDeviceProperties::Request;
using Entry = VQUSBAudioDeviceProperties::Entry;
using Target = VQUSBAudioDeviceProperties::Target;
constexpr UInt32 kFlagsAlignedHigh = VQUSBAudioDeviceProperties::kFlagsAlignedHigh;
constexpr UInt32 kFlagsPackedInteger = VQUSBAudioDeviceProperties::kFlagsPackedInteger;
constexpr UInt32 kFlagsPackedFloat = VQUSBAudioDeviceProperties::kFlagsPackedFloat;
constexpr UInt32 kFlagsNonMixable = VQUSBAudioDeviceProperties::kFlagsNonMixable;

// Recovery-flag bits that change what the device publishes.
constexpr UInt32 kRecoveryHasIcon = 0x4;
// Without this bit the device has no element names at all: the availability test fails and the
// property reads as unknown.
constexpr UInt32 kRecoveryChannelNames = 0x10;
// With this bit SetFormat requests the rate even when it equals the current one.
constexpr UInt32 kRecoveryAlwaysAskRate = 0x20;
constexpr UInt32 kRecoveryModelUID3 = 0x800;

// Serves as the availability test of properties that exist per direction; asked in global scope,
// they are reported as unknown.
bool IsInOut(const Request& inRequest) {
  return inRequest.mAddress.mScope == kAudioObjectPropertyScopeInput ||
         inRequest.mAddress.mScope == kAudioObjectPropertyScopeOutput;
}

// Every scope but input counts as output here, so an entry that uses this must first be gated by
// IsInOut.
bool IsInput(const Request& inRequest) {
  return inRequest.mAddress.mScope == kAudioObjectPropertyScopeInput;
}

// A number of a dictionary, or 0.
Float64 DictionaryFloat(CFDictionaryRef inDictionary, CFStringRef inKey) {
  // The number is borrowed from the dictionary and must not be released here.
  auto* number =
      inDictionary ? static_cast<CFNumberRef>(CFDictionaryGetValue(inDictionary, inKey)) : nullptr;
  Float64 value = 0;
  // CFNumberGetValue may only be given a number, so a value of another CF type is left at 0 like a
  // missing one.
  if (number && CFGetTypeID(number) == CFNumberGetTypeID()) {
    CFNumberGetValue(number, kCFNumberFloat64Type, &value);
  }
  return value;
}

// The rate of one entry of "IOAudioStreamAvailableFormats"; 0 when missing.
Float64 AvailableFormatRate(CFTypeRef inEntry) {
  // The rate sits two dictionaries deep, and each level is type-checked before its cast, because
  // registry data decides what is in there.
  if (!inEntry || CFGetTypeID(inEntry) != CFDictionaryGetTypeID()) return 0;
  auto* maximum = static_cast<CFDictionaryRef>(CFDictionaryGetValue(
      static_cast<CFDictionaryRef>(inEntry), CFSTR("IOAudioStreamMaximumSampleRate")));
  if (!maximum || CFGetTypeID(maximum) != CFDictionaryGetTypeID()) return 0;
  const Float64 rate = DictionaryFloat(maximum, CFSTR("IOAudioSampleRateWholeNumber"));
  // Folding infinite, NaN, zero and negative rates into 0 lets callers test for a usable rate with
  // a single comparison against 0.
  return std::isfinite(rate) && rate > 0 ? rate : 0;
}

// A rate a client asks for, as the unsigned number the kernel takes; rates
// that are not finite or are negative never reach an unsigned cast.
UInt64 RequestedRate(Float64 inRate) {
  // The upper bound is 2 to the 64th, the first double that no longer fits, so it is refused along
  // with anything above it. A fraction is cut off: 44100.5 becomes 44100, while -1 throws.
  if (!std::isfinite(inRate) || inRate < 0 || inRate >= 18446744073709551616.0) {
    throw CAException(kAudioHardwareIllegalOperationError);
  }
  return UInt64(inRate);
}

// The match is exact: a buffer that is too large is refused just like one that is too small.
void RequireSize(UInt32 inDataSize, UInt32 inSize) {
  if (inDataSize != inSize) throw CAException(kAudioHardwareBadPropertySizeError);
}

}  // namespace

VQUSBAudioDeviceProperties::Value::~Value() {
  // Releases a CF object nobody took over. Size, which reads only to measure, and a Get that
  // throws on a short buffer both rely on this to avoid a leak.
  if (mCF) CFRelease(mCF);
}

// The tables live in member functions so that their reads reach the device.
struct VQUSBAudioDeviceProperties::Tables {
  // The spans point at function-local static arrays, so they stay valid after the call returns.
  static std::span<const Entry> For(Target inTarget);

  // What several tables share.
  static void Number(Value& outValue, UInt32 inNumber) { Put(outValue, inNumber); }

  static UInt32 RegistryNumber(VQUSBAudioIOKitObject& inHolder, CFStringRef inKey,
                               VQUSBAudioDevice& inDevice) {
    // Some callers, such as AvailableFormats through RegistryArray, already hold this mutex on the
    // same thread, so the registry helpers depend on a nested Locker being allowed.
    CAMutex::Locker state(inDevice.mStateMutex);
    // Starts at 0, so a key that yields nothing reads as 0 and the caller cannot tell it from a
    // real 0.
    UInt32 value = 0;
    inHolder.CopyProperty_UInt32(inKey, value);
    return value;
  }

  static CFStringRef RegistryString(VQUSBAudioIOKitObject& inHolder, CFStringRef inKey,
                                    VQUSBAudioDevice& inDevice) {
    CAMutex::Locker state(inDevice.mStateMutex);
    // The result carries a reference that the caller must release or pass on in a Value; it stays
    // null when the key yields nothing.
    CFStringRef value = nullptr;
    inHolder.CopyProperty_CFString(inKey, value);
    return value;
  }

  static CFArrayRef RegistryArray(VQUSBAudioIOKitObject& inHolder, CFStringRef inKey,
                                  VQUSBAudioDevice& inDevice) {
    CAMutex::Locker state(inDevice.mStateMutex);
    // Ownership is as for strings: callers wrap the array in a CACFArray, which releases it at the
    // end of their scope.
    CFArrayRef value = nullptr;
    inHolder.CopyProperty_CFArray(inKey, value);
    return value;
  }

  static UInt32 Channels(VQUSBAudioDevice& inDevice, bool inIsInput) {
    // Asks the overridable count, so a slice announces its own channels. The THRU slice, for one,
    // answers 2 for output although it has no output channels.
    return inDevice.StreamChannels(inIsInput);
  }

  static AudioStreamBasicDescription Format(VQUSBAudioDevice& inDevice, bool inIsInput,
                                            Float64 inRate, UInt32 inFlags, UInt32 inDepth) {
    const UInt32 channels = Channels(inDevice, inIsInput);
    // The frame size follows the container width, not the sample depth. Two channels of 24 bits in
    // 32-bit containers give 2 * 32 / 8 = 8 bytes per frame, while the format still reports 24
    // bits per channel.
    const UInt32 frameBytes = channels * inDevice.StreamBitWidth(inIsInput) / 8;
    AudioStreamBasicDescription format{};
    format.mSampleRate = inRate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = inFlags;
    format.mBytesPerPacket = frameBytes;
    // Linear PCM has one frame per packet, which is why packet and frame carry the same byte
    // count.
    format.mFramesPerPacket = 1;
    format.mBytesPerFrame = frameBytes;
    format.mChannelsPerFrame = channels;
    format.mBitsPerChannel = inDepth;
    return format;
  }

  static void CurrentFormat(const Request& inRequest, Value& outValue, bool inPhysical) {
    VQUSBAudioDevice& device = inRequest.mDevice;
    // Held over the whole build, so that mixability, depth and rate in one format come from the
    // same state.
    CAMutex::Locker state(device.mStateMutex);
    const bool isInput = inRequest.mTarget == Target::InputStream;
    const UInt32 depth = device.StreamBitDepth(isInput);
    const UInt32 width = device.StreamBitWidth(isInput);
    UInt32 flags = 0;
    // Padding is tested first: samples narrower than their container are announced as aligned high
    // whether or not the device is mixable, and for the physical and virtual format alike. Only
    // when the samples fill the container does mixability matter.
    if (width > depth) {
      flags = kFlagsAlignedHigh;
    } else if (device.mMixable) {
      // While mixable, the host sees float in the virtual format, and the physical format shows
      // integers.
      flags = inPhysical ? kFlagsPackedInteger : kFlagsPackedFloat;
    } else {
      flags = kFlagsNonMixable;
    }
    Put(outValue, Format(device, isInput, Float64(device.GetSampleRateShadow()), flags, depth));
  }

  static void AvailableFormats(const Request& inRequest, Value& outValue, bool inPhysical) {
    VQUSBAudioDevice& device = inRequest.mDevice;
    CAMutex::Locker state(device.mStateMutex);
    const bool isInput = inRequest.mTarget == Target::InputStream;
    const UInt32 depth = device.StreamBitDepth(isInput);
    const UInt32 width = device.StreamBitWidth(isInput);
    const bool alternate = device.ListsOneIntegerFormatPerEntry();
    // The input stream's entries serve both directions; only channel count, depth and width are
    // taken from the stream that was asked about.
    CACFArray formats(
        RegistryArray(device.mInputStream, CFSTR("IOAudioStreamAvailableFormats"), device));
    const CFIndex count = formats.GetCFArray() ? CFArrayGetCount(formats.GetCFArray()) : 0;
    std::vector<AudioStreamRangedDescription> list;
    // Take entries with rates 44100, none and 48000. In the one-per-entry mode the list has three
    // slots, the middle one all zero. Otherwise the entry without a rate is skipped, and at depth
    // 32 the other two give two formats each, four in all; at depth 24 they give one each.
    for (CFIndex i = 0; i < count; ++i) {
      const Float64 rate = AvailableFormatRate(CFArrayGetValueAtIndex(formats.GetCFArray(), i));
      if (alternate) {
        // The slot stays, zero-filled, when the entry has no rate.
        AudioStreamRangedDescription entry{};
        if (rate > 0)
          entry = {Format(device, isInput, rate, kFlagsPackedInteger, depth), {rate, rate}};
        list.push_back(entry);
        continue;
      }
      // Dropping the entry here means positions in this list need not match those of the registry
      // array.
      if (rate <= 0) continue;
      const UInt32 flags = width > depth ? kFlagsAlignedHigh
                                         : (inPhysical ? kFlagsPackedInteger : kFlagsPackedFloat);
      list.push_back({Format(device, isInput, rate, flags, depth), {rate, rate}});
      // The extra non-mixable format is what a client can choose to switch mixing off: SetFormat
      // reads that flag and requests the change.
      if (depth == 32) {
        list.push_back({Format(device, isInput, rate, kFlagsNonMixable, 32), {rate, rate}});
      }
    }
    PutList<AudioStreamRangedDescription>(outValue, list);
  }

  // Serves both the physical and the virtual format of either stream. From the client's format
  // only the rate and the non-mixable flag are used, and both apply to the whole device.
  static void SetFormat(const Request& inRequest, UInt32 inDataSize, const void* inData) {
    RequireSize(inDataSize, sizeof(AudioStreamBasicDescription));
    AudioStreamBasicDescription format;
    // Copied out because the client's bytes come as an untyped pointer with no promise of
    // alignment.
    std::memcpy(&format, inData, sizeof format);
    VQUSBAudioDevice& device = inRequest.mDevice;
    // Converted before anything is requested, so a rate that throws leaves mixability untouched as
    // well.
    const UInt64 rate = RequestedRate(format.mSampleRate);
    const bool mixable = (format.mFormatFlags & kAudioFormatFlagIsNonMixable) == 0;
    CAMutex::Locker state(device.mStateMutex);
    // Both requests can follow from one call, mixability first. On a mixable device at 48000, a
    // non-mixable format at 96000 requests 0 for mixability and then 96000 for the rate.
    if (mixable != device.mMixable) {
      device.RequestConfigChange(mixable ? 1 : 0, VQUSBAudioDevice::kChangeMixability);
    }
    if (rate != device.GetSampleRateShadow() || (device.mRecoveryFlags & kRecoveryAlwaysAskRate)) {
      device.RequestConfigChange(rate, VQUSBAudioDevice::kChangeSampleRate);
    }
  }

  // Builds the dictionary key of a channel, for example InputChannel3 for input channel 3. The
  // caller owns the string.
  static CFStringRef ChannelKey(bool inIsInput, UInt32 inChannel) {
    return CFStringCreateWithFormat(nullptr, nullptr,
                                    inIsInput ? CFSTR("InputChannel%u") : CFSTR("OutputChannel%u"),
                                    unsigned(inChannel));
  }

  static CFURLRef IconURL() {
    // The false tells the wrapper not to release the string, which is a constant and not a
    // reference it owns.
    CACFString path(CFSTR("/Library/Audio/Plug-Ins/HAL/VelmorQuenhardtUSBAudio.driver"), false);
    CACFObject<CFURLRef> url(
        CFURLCreateWithFileSystemPath(nullptr, path.GetCFString(), kCFURLPOSIXPathStyle, true));
    // Bundles live for the rest of the process: this one is not released.
    CFBundleRef bundle = url.GetCFObject() ? CFBundleCreate(nullptr, url.GetCFObject()) : nullptr;
    // The URL is a new reference for the caller, or null when the bundle or the icon in it is not
    // found.
    return bundle ? CFBundleCopyResourceURL(bundle, CFSTR("usb"), CFSTR("icns"), nullptr) : nullptr;
  }
};

std::span<const Entry> VQUSBAudioDeviceProperties::Tables::For(Target inTarget) {
  // An entry holds selector, availability test, read and write. A null test means the property
  // exists for every scope and element, and a null write makes it read-only. Find takes the first
  // match, so a second entry for a selector would have no effect.
  static const Entry device[] = {
      {kAudioDevicePropertyRelatedDevices, nullptr,
       [](const Request& r, Value& v) {
         const AudioObjectID ids[] = {r.mDevice.GetObjectID()};
         PutList<AudioObjectID>(v, ids);
       },
       nullptr},
      {kAudioObjectPropertyBaseClass, nullptr,
       [](const Request&, Value& v) { Number(v, kAudioObjectClassID); }, nullptr},
      {kAudioObjectPropertyClass, nullptr,
       [](const Request&, Value& v) { Number(v, kAudioDeviceClassID); }, nullptr},
      {kAudioDevicePropertyConfigurationApplication, nullptr,
       [](const Request&, Value& v) {
         PutCF(v, CFStringCreateWithCString(nullptr, VQUSBAUDIO_CONTROLPANEL_BUNDLE_ID,
                                            kCFStringEncodingUTF8));
       },
       nullptr},
      {kAudioDevicePropertyClockDomain, nullptr,
       [](const Request& r, Value& v) {
         Number(v, RegistryNumber(r.mDevice.mEngine, CFSTR("IOAudioEngineClockDomain"), r.mDevice));
       },
       nullptr},
      {kAudioObjectPropertyControlList, nullptr,
       [](const Request& r, Value& v) {
         const AudioObjectID ids[] = {r.mDevice.GetClockControlID()};
         PutList<AudioObjectID>(v, ids);
       },
       nullptr},
      {kAudioDevicePropertyDeviceIsRunning, nullptr,
       [](const Request& r, Value& v) {
         CAMutex::Locker state(r.mDevice.mStateMutex);
         // The run count is reduced to a flag: three running clients still read as 1.
         Number(v, r.mDevice.mRunCount != 0 ? 1 : 0);
       },
       nullptr},
      {kAudioDevicePropertyIsHidden, nullptr, [](const Request&, Value& v) { Number(v, 0); },
       nullptr},
      {kAudioDevicePropertyDeviceIsAlive, nullptr, [](const Request&, Value& v) { Number(v, 1); },
       nullptr},
      {kAudioObjectPropertyManufacturer, nullptr,
       [](const Request&, Value& v) {
         PutCF(v, CFStringCreateWithCString(nullptr, "Velmor", kCFStringEncodingUTF8));
       },
       nullptr},
      {kAudioObjectPropertyName, nullptr,
       [](const Request& r, Value& v) { PutCF(v, CopyDeviceName(r.mDevice)); }, nullptr},
      {kAudioDevicePropertyModelUID, nullptr,
       [](const Request& r, Value& v) {
         // The model UID changes with this bit, so a client that stores it sees a different model
         // once the bit changes.
         const bool three = (r.mDevice.mRecoveryFlags & kRecoveryModelUID3) != 0;
         PutCF(v, CFStringCreateWithCString(nullptr,
                                            three ? "VelmorUSBAudioDevice3:Velmor Quenhardt USB"
                                                  : "VelmorUSBAudioDevice2:Velmor Quenhardt USB",
                                            kCFStringEncodingUTF8));
       },
       nullptr},
      {kAudioDevicePropertyAvailableNominalSampleRates, nullptr,
       [](const Request& r, Value& v) {
         // The array is an owned reference, so the loop below can walk it after the registry
         // helper has let go of the mutex.
         CACFArray formats(RegistryArray(r.mDevice.mInputStream,
                                         CFSTR("IOAudioStreamAvailableFormats"), r.mDevice));
         const CFIndex count = formats.GetCFArray() ? CFArrayGetCount(formats.GetCFArray()) : 0;
         // A slot whose entry has no rate stays, zero-filled.
         std::vector<AudioValueRange> ranges(size_t(count), AudioValueRange{});
         for (CFIndex i = 0; i < count; ++i) {
           const Float64 rate =
               AvailableFormatRate(CFArrayGetValueAtIndex(formats.GetCFArray(), i));
           // Both ends of the range are equal because each entry stands for one discrete rate, not
           // a span.
           if (rate > 0) ranges[size_t(i)] = {rate, rate};
         }
         PutList<AudioValueRange>(v, ranges);
       },
       nullptr},
      {kAudioDevicePropertyNominalSampleRate, nullptr,
       [](const Request& r, Value& v) { Put(v, Float64(r.mDevice.GetSampleRateShadow())); },
       [](const Request& r, UInt32 size, const void* data) {
         RequireSize(size, sizeof(Float64));
         Float64 rate = 0;
         std::memcpy(&rate, data, sizeof rate);
         const UInt64 requested = RequestedRate(rate);
         // Asking for the current rate succeeds without a request. Unlike SetFormat, this path
         // does not look at the recovery flag that forces one.
         if (requested == r.mDevice.GetSampleRateShadow()) return;
         // A client's rate set hears whether the kernel took the rate.
         r.mDevice.RequestConfigChange(requested, VQUSBAudioDevice::kChangeSampleRate, true);
       }},
      {kAudioDevicePropertyZeroTimeStampPeriod, nullptr,
       [](const Request& r, Value& v) { Number(v, r.mDevice._HW_GetRingBufferFrameSize()); },
       nullptr},
      {kAudioDevicePropertyStreams, nullptr,
       [](const Request& r, Value& v) {
         // The order matters: the input and output cases below cut one-element spans out of this
         // array by position.
         const AudioObjectID both[] = {r.mDevice.GetInputStreamID(), r.mDevice.GetOutputStreamID()};
         switch (r.mAddress.mScope) {
           case kAudioObjectPropertyScopeGlobal:
             PutList<AudioObjectID>(v, both);
             break;
           case kAudioObjectPropertyScopeInput:
             PutList<AudioObjectID>(v, std::span(both, 1));
             break;
           case kAudioObjectPropertyScopeOutput:
             PutList<AudioObjectID>(v, std::span(both + 1, 1));
             break;
           default:
             // Size answers 0 for such a scope before it runs the read, so this is reached when
             // the data itself is fetched.
             throw CAException(kAudioHardwareUnknownPropertyError);
         }
       },
       nullptr},
      {kAudioDevicePropertyTransportType, nullptr,
       [](const Request& r, Value& v) {
         Number(v, RegistryNumber(r.mDevice.mKernelDevice, CFSTR("IOAudioDeviceTransportType"),
                                  r.mDevice));
       },
       nullptr},
      {kAudioDevicePropertyDeviceUID, nullptr,
       [](const Request& r, Value& v) { PutCF(v, r.mDevice.CopyDeviceUID()); }, nullptr},
      {kAudioDevicePropertyIcon,
       [](const Request& r) {
         // All three must hold: the recovery bit, a global, input or output scope, and the main
         // element. An icon asked for a single channel is therefore unknown.
         const UInt32 scope = r.mAddress.mScope;
         return (r.mDevice.mRecoveryFlags & kRecoveryHasIcon) != 0 &&
                (scope == kAudioObjectPropertyScopeGlobal || IsInOut(r)) &&
                r.mAddress.mElement == kAudioObjectPropertyElementMain;
       },
       [](const Request&, Value& v) { PutCF(v, IconURL()); }, nullptr},
      {kAudioObjectPropertyElementName,
       [](const Request& r) {
         // The element is not checked, so a channel number without a name still has the property,
         // and its read yields a null string.
         return (r.mDevice.mRecoveryFlags & kRecoveryChannelNames) != 0 && IsInOut(r);
       },
       [](const Request& r, Value& v) {
         PutCF(v, CopyChannelName(r.mDevice, IsInput(r), r.mAddress.mElement));
       },
       nullptr},
      {kAudioDevicePropertyPreferredChannelsForStereo, IsInOut,
       [](const Request&, Value& v) {
         // Channel numbers count from 1, and both directions use the first two.
         const UInt32 channels[] = {1, 2};
         Put(v, channels);
       },
       nullptr},
      {kAudioDevicePropertyDeviceCanBeDefaultDevice, IsInOut,
       [](const Request&, Value& v) { Number(v, 1); }, nullptr},
      {kAudioDevicePropertyDeviceCanBeDefaultSystemDevice, IsInOut,
       [](const Request&, Value& v) { Number(v, 1); }, nullptr},
      {kAudioDevicePropertyLatency, IsInOut,
       [](const Request& r, Value& v) {
         CAMutex::Locker state(r.mDevice.mStateMutex);
         Number(v, IsInput(r) ? r.mDevice.mInputLatency : r.mDevice.mOutputLatency);
       },
       nullptr},
      {kAudioDevicePropertySafetyOffset, IsInOut,
       [](const Request& r, Value& v) {
         // Each direction has its own engine key. When a key is absent the offset reads as 0.
         Number(v, RegistryNumber(r.mDevice.mEngine,
                                  IsInput(r) ? CFSTR("IOAudioEngineInputSampleOffset")
                                             : CFSTR("IOAudioEngineSampleOffset"),
                                  r.mDevice));
       },
       nullptr},
      {kAudioDevicePropertyPreferredChannelLayout, IsInOut,
       [](const Request& r, Value& v) {
         // The shared layout knows only how many channels there are. A device that knows their
         // positions overrides this entry, as the multichannel slice does.
         PutChannelLayout(v, Channels(r.mDevice, IsInput(r)),
                          [](UInt32) { return kAudioChannelLabel_Unknown; });
       },
       nullptr},
  };
  static const Entry stream[] = {
      {kAudioObjectPropertyBaseClass, nullptr,
       [](const Request&, Value& v) { Number(v, kAudioObjectClassID); }, nullptr},
      {kAudioObjectPropertyClass, nullptr,
       [](const Request&, Value& v) { Number(v, kAudioStreamClassID); }, nullptr},
      {kAudioObjectPropertyOwner, nullptr,
       [](const Request& r, Value& v) { Number(v, r.mDevice.GetObjectID()); }, nullptr},
      {kAudioStreamPropertyDirection, nullptr,
       [](const Request& r, Value& v) { Number(v, r.mTarget == Target::InputStream ? 1 : 0); },
       nullptr},
      {kAudioStreamPropertyStartingChannel, nullptr, [](const Request&, Value& v) { Number(v, 1); },
       nullptr},
      {kAudioStreamPropertyTerminalType, nullptr, [](const Request&, Value& v) { Number(v, 0); },
       nullptr},
      {kAudioStreamPropertyLatency, nullptr, [](const Request&, Value& v) { Number(v, 0); },
       nullptr},
      {kAudioStreamPropertyIsActive, nullptr,
       [](const Request& r, Value& v) {
         CAMutex::Locker state(r.mDevice.mStateMutex);
         Number(v, r.mTarget == Target::InputStream ? r.mDevice.mInputActive
                                                    : r.mDevice.mOutputActive);
       },
       [](const Request& r, UInt32 size, const void* data) {
         RequireSize(size, sizeof(UInt32));
         UInt32 active = 0;
         std::memcpy(&active, data, sizeof active);
         // Takes effect at once, with no configuration change. Any nonzero value is stored as
         // true, so writing 5 reads back as 1.
         CAMutex::Locker state(r.mDevice.mStateMutex);
         (r.mTarget == Target::InputStream ? r.mDevice.mInputActive : r.mDevice.mOutputActive) =
             active != 0;
       }},
      {kAudioStreamPropertyPhysicalFormat, nullptr,
       [](const Request& r, Value& v) { CurrentFormat(r, v, true); }, SetFormat},
      {kAudioStreamPropertyVirtualFormat, nullptr,
       [](const Request& r, Value& v) { CurrentFormat(r, v, false); }, SetFormat},
      {kAudioStreamPropertyAvailablePhysicalFormats, nullptr,
       [](const Request& r, Value& v) { AvailableFormats(r, v, true); }, nullptr},
      {kAudioStreamPropertyAvailableVirtualFormats, nullptr,
       [](const Request& r, Value& v) { AvailableFormats(r, v, false); }, nullptr},
  };
  static const Entry control[] = {
      {kAudioObjectPropertyBaseClass, nullptr,
       [](const Request&, Value& v) { Number(v, kAudioSelectorControlClassID); }, nullptr},
      {kAudioObjectPropertyClass, nullptr,
       [](const Request&, Value& v) { Number(v, kAudioClockSourceControlClassID); }, nullptr},
      {kAudioObjectPropertyOwner, nullptr,
       [](const Request& r, Value& v) { Number(v, r.mDevice.GetObjectID()); }, nullptr},
      {kAudioControlPropertyScope, nullptr,
       [](const Request&, Value& v) { Number(v, kAudioObjectPropertyScopeGlobal); }, nullptr},
      {kAudioControlPropertyElement, nullptr, [](const Request&, Value& v) { Number(v, 0); },
       nullptr},
      {kAudioSelectorControlPropertyAvailableItems, nullptr,
       [](const Request& r, Value& v) {
         CACFArray names(
             RegistryArray(r.mDevice.mKernelDevice, CFSTR("clock source names"), r.mDevice));
         const CFIndex count = names.GetCFArray() ? CFArrayGetCount(names.GetCFArray()) : 0;
         std::vector<UInt32> items(static_cast<size_t>(count));
         // An item's ID is its index in the name array, so three clock sources give 0, 1 and 2.
         // The item name read and the current item use the same numbering.
         for (CFIndex i = 0; i < count; ++i) items[size_t(i)] = UInt32(i);
         PutList<UInt32>(v, items);
       },
       nullptr},
      {kAudioSelectorControlPropertyCurrentItem, nullptr,
       [](const Request& r, Value& v) {
         Number(v, RegistryNumber(r.mDevice.mKernelDevice, CFSTR("clock source"), r.mDevice));
       },
       [](const Request& r, UInt32 size, const void* data) {
         RequireSize(size, sizeof(UInt32));
         UInt32 item = 0;
         std::memcpy(&item, data, sizeof item);
         // Kept over both the comparison and the request, so that other holders of this mutex
         // cannot slip in between them.
         CAMutex::Locker state(r.mDevice.mStateMutex);
         // Choosing the source already in use is a success without a request.
         if (item == RegistryNumber(r.mDevice.mKernelDevice, CFSTR("clock source"), r.mDevice)) {
           return;
         }
         r.mDevice.RequestConfigChange(item, VQUSBAudioDevice::kChangeClockSource);
       }},
      {kAudioSelectorControlPropertyItemName, nullptr,
       [](const Request& r, Value& v) {
         // The qualifier carries the item whose name is wanted. Without one there is nothing to
         // look up, and Size fails here too, as it runs the same read.
         if (r.mQualifierDataSize < sizeof(UInt32) || !r.mQualifierData) {
           throw CAException(kAudioHardwareBadPropertySizeError);
         }
         UInt32 item = 0;
         std::memcpy(&item, r.mQualifierData, sizeof item);
         CACFArray names(
             RegistryArray(r.mDevice.mKernelDevice, CFSTR("clock source names"), r.mDevice));
         const CFIndex count = names.GetCFArray() ? CFArrayGetCount(names.GetCFArray()) : 0;
         // An item past the end gives a null name and no error: with three sources, item 3 reads
         // as null.
         CFTypeRef name = CFIndex(item) < count
                              ? CFArrayGetValueAtIndex(names.GetCFArray(), CFIndex(item))
                              : nullptr;
         if (name && CFGetTypeID(name) != CFStringGetTypeID()) name = nullptr;
         // The name is borrowed from the array, which is released when this read returns. The
         // Value needs a reference of its own to hand on.
         if (name) CFRetain(name);
         PutCF(v, name);
       },
       nullptr},
  };
  // Both streams share one table; its reads tell input from output by the target in the request.
  switch (inTarget) {
    case Target::Device:
      return device;
    case Target::InputStream:
    case Target::OutputStream:
      return stream;
    case Target::Control:
      return control;
  }
  // An empty table makes every lookup fail, which sends the call on to the base object.
  return {};
}

CFStringRef VQUSBAudioDeviceProperties::CopyDeviceName(VQUSBAudioDevice& inDevice) {
  // The engine's description comes first and the kernel device's name is the fallback. The caller
  // owns the result, which is null when neither yields a string.
  CFStringRef name =
      Tables::RegistryString(inDevice.mEngine, CFSTR("IOAudioEngineDescription"), inDevice);
  // An empty description counts as missing, and it has to be released before the fallback
  // overwrites the pointer.
  if (name && CFStringGetLength(name) == 0) {
    CFRelease(name);
    name = nullptr;
  }
  if (!name)
    name = Tables::RegistryString(inDevice.mKernelDevice, CFSTR("IOAudioDeviceName"), inDevice);
  return name;
}

CFStringRef VQUSBAudioDeviceProperties::ChannelName(CFDictionaryRef inNames, bool inIsInput,
                                                    UInt32 inChannel) {
  // The returned name is borrowed from the dictionary, so it is valid only while the caller keeps
  // that dictionary alive.
  if (!inNames) return nullptr;
  CACFString key(Tables::ChannelKey(inIsInput, inChannel));
  CFTypeRef name = CFDictionaryGetValue(inNames, key.GetCFString());
  return name && CFGetTypeID(name) == CFStringGetTypeID() ? static_cast<CFStringRef>(name)
                                                          : nullptr;
}

CFStringRef VQUSBAudioDeviceProperties::CopyChannelName(VQUSBAudioDevice& inDevice, bool inIsInput,
                                                        UInt32 inChannel) {
  // Covers the fetch of the names and the lookup, so both work on one state of the device.
  CAMutex::Locker state(inDevice.mStateMutex);
  CACFDictionary names(inDevice._HW_GetChannelNames());
  CFStringRef name = ChannelName(names.GetCFDictionary(), inIsInput, inChannel);
  // Must happen before the function returns, because the wrapper then releases the dictionary that
  // owns the name.
  if (name) CFRetain(name);
  return name;
}

AudioStreamBasicDescription VQUSBAudioDeviceProperties::StreamFormat(VQUSBAudioDevice& inDevice,
                                                                     bool inIsInput, Float64 inRate,
                                                                     UInt32 inFlags,
                                                                     UInt32 inDepth) {
  // Gives code outside the tables the same frame size arithmetic that the stream properties use,
  // so the two cannot drift apart.
  return Tables::Format(inDevice, inIsInput, inRate, inFlags, inDepth);
}

VQUSBAudioDeviceProperties::VQUSBAudioDeviceProperties(VQUSBAudioDevice& inDevice,
                                                       AudioObjectID inObjectID)
    : mDevice(inDevice), mObjectID(inObjectID) {
  // The target is settled once here, and the later calls trust it without comparing IDs again.
  if (inObjectID == inDevice.GetObjectID()) {
    mTarget = Target::Device;
  } else if (inObjectID == inDevice.GetInputStreamID()) {
    mTarget = Target::InputStream;
  } else if (inObjectID == inDevice.GetOutputStreamID()) {
    mTarget = Target::OutputStream;
  } else if (inObjectID == inDevice.GetClockControlID()) {
    mTarget = Target::Control;
  } else {
    // Throwing from the constructor means no instance exists without a valid target.
    throw CAException(kAudioHardwareBadObjectError);
  }
}

std::optional<VQUSBAudioDeviceProperties::Found> VQUSBAudioDeviceProperties::Find(
    const AudioObjectPropertyAddress& inAddress) const {
  const std::span<const Entry> table = Tables::For(mTarget);
  auto found = std::find_if(table.begin(), table.end(), [&](const Entry& entry) {
    return entry.mSelector == inAddress.mSelector;
  });
  // The shared table decides which selectors exist. An override for a selector that is missing
  // there is never consulted, so a new property needs a shared entry first.
  if (found == table.end()) return std::nullopt;
  // A copy of the entry, so laying the override over it leaves the static table as it was.
  Found result{*found, nullptr};
  const std::span<const Override> overrides = mDevice.PropertyOverrides(mTarget);
  auto own = std::find_if(overrides.begin(), overrides.end(), [&](const Override& entry) {
    return entry.mSelector == inAddress.mSelector;
  });
  if (own != overrides.end()) {
    // A null test in an override means that the shared one stays. It cannot be used to make a
    // restricted property available everywhere; that takes a test returning true.
    if (own->mAvailable) result.mAvailable = own->mAvailable;
    // Read and size function are replaced together, even by a null size, so a size never belongs
    // to a different read. The write is not touched, so an overridden property stays as settable
    // as before.
    result.mRead = own->mRead;
    result.mSize = own->mSize;
  }
  return result;
}

VQUSBAudioDeviceProperties::Request VQUSBAudioDeviceProperties::MakeRequest(
    const AudioObjectPropertyAddress& inAddress, UInt32 inQualifierDataSize,
    const void* inQualifierData) const {
  // The qualifier is passed on as a bare pointer, so a request must not outlive the call it was
  // made for.
  return Request{mDevice, mTarget, inAddress, inQualifierDataSize, inQualifierData};
}

bool VQUSBAudioDeviceProperties::Has(pid_t inClientPID,
                                     const AudioObjectPropertyAddress& inAddress) const {
  const std::optional<Found> entry = Find(inAddress);
  // The qualified name bypasses virtual dispatch, so the base object's own answer is used even if
  // the device overrides the method.
  if (!entry) return mDevice.VQUSBAudioObject::HasProperty(mObjectID, inClientPID, inAddress);
  // Availability is judged without a qualifier, so a test may look only at the device, the target
  // and the address.
  return !entry->mAvailable || entry->mAvailable(MakeRequest(inAddress, 0, nullptr));
}

bool VQUSBAudioDeviceProperties::IsSettable(pid_t inClientPID,
                                            const AudioObjectPropertyAddress& inAddress) const {
  const std::optional<Found> entry = Find(inAddress);
  if (!entry)
    return mDevice.VQUSBAudioObject::IsPropertySettable(mObjectID, inClientPID, inAddress);
  // An unavailable property is an error here, not merely one that cannot be set.
  if (!Has(inClientPID, inAddress)) throw CAException(kAudioHardwareUnknownPropertyError);
  // Settable means just that the table has a write; whether a given value is accepted shows only
  // in Set.
  return entry->mWrite != nullptr;
}

UInt32 VQUSBAudioDeviceProperties::Size(pid_t inClientPID,
                                        const AudioObjectPropertyAddress& inAddress,
                                        UInt32 inQualifierDataSize,
                                        const void* inQualifierData) const {
  const std::optional<Found> entry = Find(inAddress);
  if (!entry) {
    return mDevice.VQUSBAudioObject::GetPropertyDataSize(mObjectID, inClientPID, inAddress,
                                                         inQualifierDataSize, inQualifierData);
  }
  // The entry exists for the selector, but its test can still refuse this scope or element.
  if (!Has(inClientPID, inAddress)) throw CAException(kAudioHardwareUnknownPropertyError);
  // The stream list has no streams in a scope it does not know.
  if (inAddress.mSelector == kAudioDevicePropertyStreams && mTarget == Target::Device &&
      inAddress.mScope != kAudioObjectPropertyScopeGlobal &&
      !IsInOut(MakeRequest(inAddress, 0, nullptr))) {
    // Returned before the read runs, since the stream list's read throws for these scopes.
    return 0;
  }
  const Request request = MakeRequest(inAddress, inQualifierDataSize, inQualifierData);
  // A size function saves building the value, which is the only other way to learn its size.
  if (entry->mSize) return entry->mSize(request);
  // Otherwise the full read runs just to be measured, so a read must have no side effects: a
  // client that asks for size and then data triggers it twice.
  Value value;
  entry->mRead(request, value);
  // A CF value counts as one pointer, whatever the length of the string or URL behind it.
  return value.mIsCF ? UInt32(sizeof(CFTypeRef)) : UInt32(value.mBytes.size());
}

void VQUSBAudioDeviceProperties::Get(pid_t inClientPID, const AudioObjectPropertyAddress& inAddress,
                                     UInt32 inQualifierDataSize, const void* inQualifierData,
                                     UInt32 inDataSize, UInt32& outDataSize, void* outData) const {
  const std::optional<Found> entry = Find(inAddress);
  if (!entry) {
    mDevice.VQUSBAudioObject::GetPropertyData(mObjectID, inClientPID, inAddress,
                                              inQualifierDataSize, inQualifierData, inDataSize,
                                              outDataSize, outData);
    return;
  }
  if (!Has(inClientPID, inAddress)) throw CAException(kAudioHardwareUnknownPropertyError);
  Value value;
  entry->mRead(MakeRequest(inAddress, inQualifierDataSize, inQualifierData), value);
  // Lists are cut to the whole items that fit, without an error. Two object IDs make 8 bytes; into
  // a buffer of 6 goes min(6 / 4, 8 / 4) * 4 = 4 bytes, a single ID.
  if (value.mItemSize != 0) {
    const UInt32 bytes = std::min<UInt32>(inDataSize / value.mItemSize,
                                          UInt32(value.mBytes.size()) / value.mItemSize) *
                         value.mItemSize;
    // Skipped for zero bytes, because memcpy needs valid pointers even then and an empty vector
    // may have none.
    if (bytes != 0) std::memcpy(outData, value.mBytes.data(), bytes);
    outDataSize = bytes;
    return;
  }
  if (value.mIsCF) {
    // The reference is still in the Value at this point, so the throw releases it.
    if (inDataSize < sizeof(CFTypeRef)) throw CAException(kAudioHardwareBadPropertySizeError);
    std::memcpy(outData, &value.mCF, sizeof(CFTypeRef));
    value.mCF = nullptr;  // the caller's now
    outDataSize = sizeof(CFTypeRef);
    return;
  }
  // A value that is not a list is delivered whole or not at all. A larger buffer is fine, and the
  // size returned tells how much of it was filled.
  if (inDataSize < value.mBytes.size()) throw CAException(kAudioHardwareBadPropertySizeError);
  std::memcpy(outData, value.mBytes.data(), value.mBytes.size());
  outDataSize = UInt32(value.mBytes.size());
}

void VQUSBAudioDeviceProperties::Set(pid_t inClientPID, const AudioObjectPropertyAddress& inAddress,
                                     UInt32 inQualifierDataSize, const void* inQualifierData,
                                     UInt32 inDataSize, const void* inData) const {
  const std::optional<Found> entry = Find(inAddress);
  // Unknown and read-only selectors take the same way: the base object decides how to answer them.
  if (!entry || !entry->mWrite) {
    mDevice.VQUSBAudioObject::SetPropertyData(mObjectID, inClientPID, inAddress,
                                              inQualifierDataSize, inQualifierData, inDataSize,
                                              inData);
    return;
  }
  // A null pointer with size 0 passes, but each write in the tables first demands its exact,
  // nonzero size and so throws before touching the data.
  if (!inData && inDataSize != 0) throw CAException(kAudioHardwareIllegalOperationError);
  // The entries that have a write carry no availability test in the shared tables, so none is run
  // before it.
  entry->mWrite(MakeRequest(inAddress, inQualifierDataSize, inQualifierData), inDataSize, inData);
}
