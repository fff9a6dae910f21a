#pragma once
// Small objects for the entry and map tests: a device whose operations
// record their calls or throw what the test asks, with one settable and one
// read-only property of its own, and a plain object that counts its
// destruction and the thread it ran on.

#include <CAException.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "VQUSBAudioDevice.h"

namespace halplugin_test {

constexpr AudioObjectPropertySelector kSettable = 0x73657474;  // 'sett'
constexpr AudioObjectPropertySelector kReadOnly = 0x726F6E6C;  // 'ronl'

enum class Throw { Nothing, Status, Other };

class TestDevice final : public VQUSBAudioDevice {
 public:
  explicit TestDevice(AudioObjectID inObjectID) : VQUSBAudioDevice(inObjectID, 0) {}

  Throw mThrow = Throw::Nothing;
  OSStatus mStatus = 0;
  std::vector<std::string> mCalls;
  UInt32 mValue = 0;

  bool HasProperty(AudioObjectID inObjectID, pid_t inPID,
                   const AudioObjectPropertyAddress& inAddress) const override;
  bool IsPropertySettable(AudioObjectID inObjectID, pid_t inPID,
                          const AudioObjectPropertyAddress& inAddress) const override;
  UInt32 GetPropertyDataSize(AudioObjectID inObjectID, pid_t inPID,
                             const AudioObjectPropertyAddress& inAddress,
                             UInt32 inQualifierDataSize,
                             const void* inQualifierData) const override;
  void GetPropertyData(AudioObjectID inObjectID, pid_t inPID,
                       const AudioObjectPropertyAddress& inAddress, UInt32 inQualifierDataSize,
                       const void* inQualifierData, UInt32 inDataSize, UInt32& outDataSize,
                       void* outData) const override;
  void SetPropertyData(AudioObjectID inObjectID, pid_t inPID,
                       const AudioObjectPropertyAddress& inAddress, UInt32 inQualifierDataSize,
                       const void* inQualifierData, UInt32 inDataSize, const void* inData) override;

  void StartIO() override { Act("StartIO"); }
  void StopIO() override { Act("StopIO"); }
  void GetZeroTimeStamp(Float64& outSampleTime, UInt64& outHostTime, UInt64& outSeed) override;
  void WillDoIOOperation(UInt32, bool& outWillDo, bool& outWillDoInPlace) const override;
  void BeginIOOperation(UInt32, UInt32, const AudioServerPlugInIOCycleInfo&) override {
    Act("BeginIOOperation");
  }
  void DoIOOperation(AudioObjectID, UInt32, UInt32, const AudioServerPlugInIOCycleInfo&, void*,
                     void*) override {
    Act("DoIOOperation");
  }
  void EndIOOperation(UInt32, UInt32, const AudioServerPlugInIOCycleInfo&) override {
    Act("EndIOOperation");
  }
  void PerformConfigChange(UInt64, void*) override { Act("PerformConfigChange"); }
  void AbortConfigChange(UInt64, void*) override { Act("AbortConfigChange"); }

 private:
  void Act(const char* inName) const;
  bool Own(const AudioObjectPropertyAddress& inAddress) const {
    return inAddress.mSelector == kSettable || inAddress.mSelector == kReadOnly;
  }
};

// Counts destructions, and where the last one ran.
struct Destructions {
  std::atomic<int> count{0};
  std::atomic<std::thread::id> thread{};
};

class CountedObject final : public VQUSBAudioObject {
 public:
  CountedObject(AudioObjectID inObjectID, Destructions& inDestructions)
      : VQUSBAudioObject(inObjectID, kAudioObjectClassID, kAudioObjectClassID,
                         kAudioObjectPlugInObject),
        mDestructions(inDestructions) {}
  ~CountedObject() override {
    mDestructions.thread = std::this_thread::get_id();
    ++mDestructions.count;
  }

 private:
  Destructions& mDestructions;
};

// Waits until everything queued so far on the global serial queue has run.
void DrainGlobalSerialQueue();

}  // namespace halplugin_test
