#pragma once
// The property tables of a device, its two streams and its clock control,
// and the one path that answers every table: which object the id names,
// whether the selector is listed and available in the scope, its size, its
// value with the buffer rules (a single value fails with '!siz' when the
// buffer is short, a list hands out as many whole items as fit) and the
// sets, which only ask for configuration changes. Selectors a table does
// not list go to the base object.

#include <CoreAudio/AudioServerPlugIn.h>
#include <CoreFoundation/CFDictionary.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

class VQUSBAudioDevice;

class VQUSBAudioDeviceProperties {
 public:
  // Throws '!obj' for an id that is none of the device's four.
  VQUSBAudioDeviceProperties(VQUSBAudioDevice& inDevice, AudioObjectID inObjectID);

  bool Has(pid_t inClientPID, const AudioObjectPropertyAddress& inAddress) const;
  bool IsSettable(pid_t inClientPID, const AudioObjectPropertyAddress& inAddress) const;
  UInt32 Size(pid_t inClientPID, const AudioObjectPropertyAddress& inAddress,
              UInt32 inQualifierDataSize, const void* inQualifierData) const;
  void Get(pid_t inClientPID, const AudioObjectPropertyAddress& inAddress,
           UInt32 inQualifierDataSize, const void* inQualifierData, UInt32 inDataSize,
           UInt32& outDataSize, void* outData) const;
  void Set(pid_t inClientPID, const AudioObjectPropertyAddress& inAddress,
           UInt32 inQualifierDataSize, const void* inQualifierData, UInt32 inDataSize,
           const void* inData) const;

  enum class Target { Device, InputStream, OutputStream, Control };

  // Format flags the streams announce.
  static constexpr UInt32 kFlagsAlignedHigh =
      kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsAlignedHigh;
  static constexpr UInt32 kFlagsPackedInteger =
      kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
  static constexpr UInt32 kFlagsPackedFloat = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked;
  static constexpr UInt32 kFlagsNonMixable = kFlagsPackedInteger | kAudioFormatFlagIsNonMixable;

  // What a read produces: the bytes of one value, or of a list of items of
  // mItemSize bytes; a CF value is one owned reference.
  struct Value {
    std::vector<UInt8> mBytes;
    UInt32 mItemSize = 0;  // 0: a single value
    bool mIsCF = false;
    CFTypeRef mCF = nullptr;
    ~Value();
  };

  struct Request {
    VQUSBAudioDevice& mDevice;
    Target mTarget;
    const AudioObjectPropertyAddress& mAddress;
    UInt32 mQualifierDataSize;
    const void* mQualifierData;
  };

  struct Entry {
    AudioObjectPropertySelector mSelector;
    // Null: every scope and element.
    bool (*mAvailable)(const Request&);
    void (*mRead)(const Request&, Value&);
    // Null: not settable.
    void (*mWrite)(const Request&, UInt32 inDataSize, const void* inData);
  };

  // A device's own reader of a selector that the tables list: it replaces
  // the table's read, and where given its availability and size; whether
  // and how the selector is set stay the table's.
  struct Override {
    AudioObjectPropertySelector mSelector;
    // Null: the table's.
    bool (*mAvailable)(const Request&);
    void (*mRead)(const Request&, Value&);
    // Null: the size of what a read gives.
    UInt32 (*mSize)(const Request&);
  };

  // What the device class answers, for the readers of a sub-device.
  // The device's name, retained, or null.
  static CFStringRef CopyDeviceName(VQUSBAudioDevice& inDevice);
  // The engine's name of a channel (counted from 1), retained, or null.
  static CFStringRef CopyChannelName(VQUSBAudioDevice& inDevice, bool inIsInput, UInt32 inChannel);
  // The engine's name of a channel (counted from 1) in its name dictionary,
  // not retained, or null.
  static CFStringRef ChannelName(CFDictionaryRef inNames, bool inIsInput, UInt32 inChannel);
  // A stream's format with the channels the device announces for it.
  static AudioStreamBasicDescription StreamFormat(VQUSBAudioDevice& inDevice, bool inIsInput,
                                                  Float64 inRate, UInt32 inFlags, UInt32 inDepth);
  // A channel layout of descriptions with these labels by channel (from 0).
  template <typename Label>
  static void PutChannelLayout(Value& outValue, UInt32 inChannels, Label inLabel) {
    const size_t header = offsetof(AudioChannelLayout, mChannelDescriptions);
    outValue.mBytes.assign(header + sizeof(AudioChannelDescription) * inChannels, 0);
    std::memcpy(outValue.mBytes.data() + offsetof(AudioChannelLayout, mNumberChannelDescriptions),
                &inChannels, sizeof inChannels);
    for (UInt32 i = 0; i < inChannels; ++i) {
      AudioChannelDescription description{};
      description.mChannelLabel = inLabel(i);
      std::memcpy(outValue.mBytes.data() + header + i * sizeof description, &description,
                  sizeof description);
    }
  }

  template <typename T>
  static void Put(Value& outValue, const T& inValue) {
    outValue.mBytes.resize(sizeof inValue);
    std::memcpy(outValue.mBytes.data(), &inValue, sizeof inValue);
  }
  template <typename T>
  static void PutList(Value& outValue, std::span<const T> inItems) {
    outValue.mItemSize = sizeof(T);
    outValue.mBytes.resize(inItems.size_bytes());
    if (!inItems.empty()) std::memcpy(outValue.mBytes.data(), inItems.data(), inItems.size_bytes());
  }
  // Takes over one reference; null is a valid answer.
  static void PutCF(Value& outValue, CFTypeRef inOwned) {
    outValue.mIsCF = true;
    outValue.mCF = inOwned;
  }

 private:
  struct Tables;

  // The table's entry with the device's override applied; mSize is the
  // override's size, or null.
  struct Found : Entry {
    UInt32 (*mSize)(const Request&);
  };
  std::optional<Found> Find(const AudioObjectPropertyAddress& inAddress) const;
  Request MakeRequest(const AudioObjectPropertyAddress& inAddress, UInt32 inQualifierDataSize,
                      const void* inQualifierData) const;

  VQUSBAudioDevice& mDevice;
  AudioObjectID mObjectID;
  Target mTarget;
};
