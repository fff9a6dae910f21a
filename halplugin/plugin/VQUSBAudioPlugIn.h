#pragma once
// The plug-in object, id 1, class 'aplg': the owner of every device. Made
// once, at the first VQUSBAudio_Create or Initialize, and activated then; it
// is never released. sHost is the host interface the audio server hands
// over at Initialize. It lists its devices in 'dev#' and 'ownd'; the
// devices are those of the kernel devices present when the host initialises
// it.

#include <CAMutex.h>

#include <vector>

#include "VQUSBAudioObject.h"

class VQUSBAudioDevice;

class VQUSBAudioPlugIn : public VQUSBAudioObject {
 public:
  // Makes, maps and activates the object the first time.
  static VQUSBAudioPlugIn& GetInstance();

  // A device for each kernel device present that has none yet.
  void AddPresentDevices();

  bool HasProperty(AudioObjectID inObjectID, pid_t inClientPID,
                   const AudioObjectPropertyAddress& inAddress) const override;
  UInt32 GetPropertyDataSize(AudioObjectID inObjectID, pid_t inClientPID,
                             const AudioObjectPropertyAddress& inAddress,
                             UInt32 inQualifierDataSize,
                             const void* inQualifierData) const override;
  void GetPropertyData(AudioObjectID inObjectID, pid_t inClientPID,
                       const AudioObjectPropertyAddress& inAddress, UInt32 inQualifierDataSize,
                       const void* inQualifierData, UInt32 inDataSize, UInt32& outDataSize,
                       void* outData) const override;

  static AudioServerPlugInHostRef sHost;

 private:
  VQUSBAudioPlugIn();
  bool IsDeviceList(const AudioObjectPropertyAddress& inAddress) const;

  mutable CAMutex mMutex{"VQUSBAudioPlugIn"};
  std::vector<VQUSBAudioDevice*> mDevices;  // under mMutex
};
