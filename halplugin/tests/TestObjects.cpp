/*
 * Routes property calls on a test device by selector: the two selectors of its own are answered
 * from one stored 32-bit value, and other selectors go on to the real device class. Its own data
 * and IO operations first pass through a common step that records the call's name and then throws
 * if the test has asked for it. The presence and settable queries skip that step, so they neither
 * record nor throw. A separate helper lets a test wait for work on the global serial queue.
 */
#include "TestObjects.h"

#include <CADispatchQueue.h>

#include <cstring>

namespace halplugin_test {

// Const because const getters call it too, hence the cast to reach the call list. The name is
// stored before any throw, so a failing call is still recorded.
void TestDevice::Act(const char* inName) const {
  const_cast<TestDevice*>(this)->mCalls.emplace_back(inName);
  if (mThrow == Throw::Status) throw CAException(mStatus);
  // Not a CAException, so callers meet an exception that carries no OSStatus.
  if (mThrow == Throw::Other) throw std::runtime_error(inName);
}

bool TestDevice::HasProperty(AudioObjectID inObjectID, pid_t inPID,
                             const AudioObjectPropertyAddress& inAddress) const {
  return Own(inAddress) || VQUSBAudioDevice::HasProperty(inObjectID, inPID, inAddress);
}

bool TestDevice::IsPropertySettable(AudioObjectID inObjectID, pid_t inPID,
                                    const AudioObjectPropertyAddress& inAddress) const {
  if (!Own(inAddress)) return VQUSBAudioDevice::IsPropertySettable(inObjectID, inPID, inAddress);
  // Among the device's own selectors this leaves kReadOnly as the one reported not settable.
  return inAddress.mSelector == kSettable;
}

UInt32 TestDevice::GetPropertyDataSize(AudioObjectID inObjectID, pid_t inPID,
                                       const AudioObjectPropertyAddress& inAddress,
                                       UInt32 inQualifierDataSize,
                                       const void* inQualifierData) const {
  if (!Own(inAddress)) {
    return VQUSBAudioDevice::GetPropertyDataSize(inObjectID, inPID, inAddress, inQualifierDataSize,
                                                 inQualifierData);
  }
  Act("GetPropertyDataSize");
  return sizeof(UInt32);
}

void TestDevice::GetPropertyData(AudioObjectID inObjectID, pid_t inPID,
                                 const AudioObjectPropertyAddress& inAddress,
                                 UInt32 inQualifierDataSize, const void* inQualifierData,
                                 UInt32 inDataSize, UInt32& outDataSize, void* outData) const {
  if (!Own(inAddress)) {
    VQUSBAudioDevice::GetPropertyData(inObjectID, inPID, inAddress, inQualifierDataSize,
                                      inQualifierData, inDataSize, outDataSize, outData);
    return;
  }
  Act("GetPropertyData");
  // A larger buffer is accepted and only its first 4 bytes are written; a smaller one throws
  // before anything is copied.
  if (inDataSize < sizeof mValue) throw CAException(kAudioHardwareBadPropertySizeError);
  std::memcpy(outData, &mValue, sizeof mValue);
  outDataSize = sizeof mValue;
}

void TestDevice::SetPropertyData(AudioObjectID inObjectID, pid_t inPID,
                                 const AudioObjectPropertyAddress& inAddress,
                                 UInt32 inQualifierDataSize, const void* inQualifierData,
                                 UInt32 inDataSize, const void* inData) {
  if (!Own(inAddress)) {
    VQUSBAudioDevice::SetPropertyData(inObjectID, inPID, inAddress, inQualifierDataSize,
                                      inQualifierData, inDataSize, inData);
    return;
  }
  Act("SetPropertyData");
  // Unlike reading, writing needs exactly 4 bytes. The call is already recorded when a wrong size
  // is refused, and mValue keeps its old value.
  if (inDataSize != sizeof mValue) throw CAException(kAudioHardwareBadPropertySizeError);
  std::memcpy(&mValue, inData, sizeof mValue);
}

void TestDevice::GetZeroTimeStamp(Float64& outSampleTime, UInt64& outHostTime, UInt64& outSeed) {
  // Comes before the outputs are set, so a requested throw leaves the caller's variables as they
  // were.
  Act("GetZeroTimeStamp");
  outSampleTime = 512;
  outHostTime = 1000;
  outSeed = 1;
}

void TestDevice::WillDoIOOperation(UInt32, bool& outWillDo, bool& outWillDoInPlace) const {
  Act("WillDoIOOperation");
  outWillDo = true;
  outWillDoInPlace = true;
}

void DrainGlobalSerialQueue() {
  // The empty task is dispatched synchronously, and a serial queue reaches it only after finishing
  // what was queued earlier.
  CADispatchQueue::GetGlobalSerialQueue().Dispatch(true, [] {});
}

}  // namespace halplugin_test
