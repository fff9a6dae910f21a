#pragma once
// The property tables of a device, its two streams and its clock control,
// and the one path that answers every table: which object the id names,
// whether the selector is listed and available in the scope, its size, its
// value with the buffer rules (a single value fails with '!siz' when the
// buffer is short, a list hands out as many whole items as fit) and the
// sets, which only ask for configuration changes. Selectors a table does
// not list go to the base object.

#include <CoreAudio/AudioServerPlugIn.h>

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

 private:
  struct Tables;

  const Entry* Find(const AudioObjectPropertyAddress& inAddress) const;
  Request MakeRequest(const AudioObjectPropertyAddress& inAddress, UInt32 inQualifierDataSize,
                      const void* inQualifierData) const;

  VQUSBAudioDevice& mDevice;
  AudioObjectID mObjectID;
  Target mTarget;
};
