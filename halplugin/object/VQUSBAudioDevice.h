#pragma once
// What every device object of the plug-in answers beyond the base object:
// the IO and configuration-change operations that the driver-interface
// entries forward to. Class 'adev', owned by the plug-in object. IO
// operations are called on the host's IO thread.

#include "VQUSBAudioObject.h"

class VQUSBAudioDevice : public VQUSBAudioObject {
 public:
  explicit VQUSBAudioDevice(AudioObjectID inObjectID)
      : VQUSBAudioObject(inObjectID, kAudioDeviceClassID, kAudioObjectClassID,
                         kAudioObjectPlugInObject) {}

  virtual void StartIO() = 0;
  virtual void StopIO() = 0;
  virtual void GetZeroTimeStamp(Float64& outSampleTime, UInt64& outHostTime, UInt64& outSeed) = 0;
  virtual void WillDoIOOperation(UInt32 inOperationID, bool& outWillDo,
                                 bool& outWillDoInPlace) const = 0;
  virtual void BeginIOOperation(UInt32 inOperationID, UInt32 inIOBufferFrameSize,
                                const AudioServerPlugInIOCycleInfo& inIOCycleInfo) = 0;
  virtual void DoIOOperation(AudioObjectID inStreamObjectID, UInt32 inOperationID,
                             UInt32 inIOBufferFrameSize,
                             const AudioServerPlugInIOCycleInfo& inIOCycleInfo, void* ioMainBuffer,
                             void* ioSecondaryBuffer) = 0;
  virtual void EndIOOperation(UInt32 inOperationID, UInt32 inIOBufferFrameSize,
                              const AudioServerPlugInIOCycleInfo& inIOCycleInfo) = 0;
  virtual void PerformConfigChange(UInt64 inChangeAction, void* inChangeInfo) = 0;
  virtual void AbortConfigChange(UInt64 inChangeAction, void* inChangeInfo) = 0;
};
