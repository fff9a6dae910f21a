#pragma once
// One kernel device (VelmorUSBAudioDevice3) as one Core Audio device with
// one input stream, one output stream and one clock-source selector. The
// streams and the control are not objects of their own: their ids lead to
// this object, and each property operation tells them apart by the id it is
// asked for. Class 'adev', owned by the plug-in object.
//
// Locks: "Device State" guards the registry-derived values, the run count
// and the stream and mixable flags; "Device IO" guards the shared memory.
// When both are needed the state mutex is taken first. IO operations run on
// the host's IO thread and take only the IO mutex.

#include <CACFString.h>
#include <CAGuard.h>
#include <CAMutex.h>
#include <CAPThread.h>
#include <CoreFoundation/CFMachPort.h>
#include <CoreFoundation/CFRunLoop.h>

#include <atomic>
#include <span>

#include "TimeOutCheckerU.h"
#include "VQUSBAudioDeviceProperties.h"
#include "VQUSBAudioIOKitObject.h"
#include "VQUSBAudioObject.h"
#include "VQUSBAudioRing.h"

class VQUSBAudioDevice : public VQUSBAudioObject {
 public:
  // Change kinds of a configuration request, passed in the change info.
  enum ChangeKind : UInt32 {
    kChangeSampleRate = 0,
    kChangeClockSource = 1,
    kChangeKernelFormat = 2,
    kChangeStreamingResumed = 3,
    kChangeMixability = 4,
  };
  // The mute that lasts until the next setMute.
  static constexpr UInt32 kMuteUntilNextChange = 0x7FFFFFFF;
  // The mute that ends every configuration change.
  static constexpr UInt32 kConfigChangeMuteMS = 2000;

  // Takes over the caller's reference to the kernel device (0 for none).
  VQUSBAudioDevice(AudioObjectID inObjectID, io_object_t inKernelDevice);
  ~VQUSBAudioDevice() override;

  void Activate() override;
  void Deactivate() override;

  bool HasProperty(AudioObjectID inObjectID, pid_t inClientPID,
                   const AudioObjectPropertyAddress& inAddress) const override;
  bool IsPropertySettable(AudioObjectID inObjectID, pid_t inClientPID,
                          const AudioObjectPropertyAddress& inAddress) const override;
  UInt32 GetPropertyDataSize(AudioObjectID inObjectID, pid_t inClientPID,
                             const AudioObjectPropertyAddress& inAddress,
                             UInt32 inQualifierDataSize,
                             const void* inQualifierData) const override;
  void GetPropertyData(AudioObjectID inObjectID, pid_t inClientPID,
                       const AudioObjectPropertyAddress& inAddress, UInt32 inQualifierDataSize,
                       const void* inQualifierData, UInt32 inDataSize, UInt32& outDataSize,
                       void* outData) const override;
  void SetPropertyData(AudioObjectID inObjectID, pid_t inClientPID,
                       const AudioObjectPropertyAddress& inAddress, UInt32 inQualifierDataSize,
                       const void* inQualifierData, UInt32 inDataSize, const void* inData) override;

  virtual void StartIO();
  virtual void StopIO();
  virtual void GetZeroTimeStamp(Float64& outSampleTime, UInt64& outHostTime, UInt64& outSeed);
  virtual void WillDoIOOperation(UInt32 inOperationID, bool& outWillDo,
                                 bool& outWillDoInPlace) const;
  virtual void BeginIOOperation(UInt32 inOperationID, UInt32 inIOBufferFrameSize,
                                const AudioServerPlugInIOCycleInfo& inIOCycleInfo);
  virtual void DoIOOperation(AudioObjectID inStreamObjectID, UInt32 inOperationID,
                             UInt32 inIOBufferFrameSize,
                             const AudioServerPlugInIOCycleInfo& inIOCycleInfo, void* ioMainBuffer,
                             void* ioSecondaryBuffer);
  virtual void EndIOOperation(UInt32 inOperationID, UInt32 inIOBufferFrameSize,
                              const AudioServerPlugInIOCycleInfo& inIOCycleInfo);
  // No reference added.
  virtual io_object_t GetIOKitObject() const;
  // With a reference for the caller, or null.
  virtual CFStringRef CopyDeviceUID() const;
  virtual void PerformConfigChange(UInt64 inChangeAction, void* inChangeInfo);
  virtual void AbortConfigChange(UInt64 inChangeAction, void* inChangeInfo);
  virtual void setMute(UInt32 inMilliseconds);
  virtual UInt64 GetSampleRateShadow() const;
  virtual void StartObserverThread();
  virtual void StopObserverThread();

  AudioObjectID GetInputStreamID() const { return mInputStreamID; }
  AudioObjectID GetOutputStreamID() const { return mOutputStreamID; }
  AudioObjectID GetClockControlID() const { return mClockControlID; }
  // Read once, at construction.
  UInt32 GetRecoveryFlags() const { return mRecoveryFlags; }
  UInt32 GetProductID() const { return mProductID; }

  // The notification port's callback; inInfo is the device.
  static void KextMsgCallback(CFMachPortRef inPort, void* inMessage, CFIndex inSize, void* inInfo);

 protected:
  UInt32 _HW_GetNumChannels(bool inIsInput);
  virtual UInt32 _HW_GetVirtualNumChannels(bool inIsInput);
  // The channels from inFirstChannel (counted from 0) up to the first one
  // the engine names "NA", or to the stream's last.
  UInt32 ChannelsBeforeNA(bool inIsInput, UInt32 inFirstChannel);
  UInt32 _HW_GetBitDepth();
  UInt32 _HW_GetBitWidth();
  UInt64 _HW_GetSampleRate();
  UInt32 _HW_GetRingBufferFrameSize();
  UInt32 _HW_GetExtendSampleBufferSize();
  // Retained for the caller, or null.
  CFDictionaryRef _HW_GetChannelNames();
  // With the IO mutex held: the IO thread reads them inside its one hold.
  UInt32 _HW_GetTransferredOffset() const;
  bool _HW_GetIsErrorFlagSet() const;

  // Where in each ring frame IO copies: bytes 0 copy whole frames.
  struct Slices {
    UInt32 mInputBytes = 0;
    UInt32 mInputOffset = 0;
    UInt32 mOutputBytes = 0;
    UInt32 mOutputOffset = 0;
  };

  // Starts and stops the hardware for the first start and the last stop,
  // under the state mutex. The slices are computed before the rings are
  // published and published with them, so no cycle sees new rings with
  // the last start's slices.
  virtual void _HW_StartIO();
  // The device class copies whole frames, or the virtual input channels.
  virtual Slices _HW_ComputeSlices(UInt32 inVirtualInputFrameBytes);
  virtual void _HW_StopIO();
  virtual void ReadInputData(UInt32 inFrameCount, Float64 inSampleTime, void* outBuffer);
  // Frames of the window the kernel has still to write; with the IO mutex held.
  UInt32 MissingInputFrames(UInt32 inStart, UInt32 inFrameCount, UInt32 inRingFrames) const;
  virtual void WriteOutputData(UInt32 inFrameCount, Float64 inSampleTime, const void* inBuffer);
  // The copy of one cycle between a ring and the host's buffer, under the
  // IO mutex; a sub-device copies its channel slice instead.
  virtual void CopyFromInputRing(UInt32 inStart, UInt32 inFrameCount, void* outBuffer);
  virtual void CopyToOutputRing(UInt32 inStart, UInt32 inFrameCount, const void* inBuffer);

  // What the property tables ask a sub-device to answer differently: the
  // channels each stream announces, whether the format lists hold one
  // integer entry per available format, and its own readers of selectors.
  virtual UInt32 StreamChannels(bool inIsInput);
  virtual bool ListsOneIntegerFormatPerEntry() const;
  virtual std::span<const VQUSBAudioDeviceProperties::Override> PropertyOverrides(
      VQUSBAudioDeviceProperties::Target inTarget) const;

  // The sample size of that stream's own current format: the kernel sizes
  // each ring by its own stream, and under two resolutions the input and
  // output sizes differ.
  UInt32 StreamBitDepth(bool inIsInput);
  UInt32 StreamBitWidth(bool inIsInput);

  // Asks the host, from the global serial queue, to make the change; with
  // inDelivered, returns once the host has the request (not the change), so
  // that the host can answer the caller whether the change was made.
  void RequestConfigChange(UInt64 inAction, ChangeKind inKind, bool inDelivered = false) const;
  // Tells the host, from the global serial queue, that these properties of
  // the object changed.
  static void NotifyPropertyChanged(AudioObjectID inObjectID,
                                    AudioObjectPropertySelector inSelector);
  void NotifyFormatsChanged() const;

  mutable CAMutex mStateMutex{"Device State"};
  mutable CAMutex mIOMutex{"Device IO"};

  // Under the IO mutex: what the IO thread copies to and from, snapshotted
  // at the hardware start and emptied at its stop and at deactivation.
  VQUSBAudioRing mInputRing;
  VQUSBAudioRing mOutputRing;
  Slices mSlices;  // a sub-device always copies its slice

 private:
  friend class VQUSBAudioDeviceProperties;

  void OpenHardware();
  void CloseHardware();
  void ReadRateShadow();
  void ReadLatencies();
  // Maps a ring and checks that it holds what the registry says.
  VQUSBAudioRing MapRing(UInt32 inType, UInt32 inFrameBytes, UInt32 inExtensionBytes);
  void ReleaseRings();
  static void* ObserverThreadEntry(void* inDevice);
  void ObserverThreadRun();
  static void ObserverThreadRunLoopStopCallback(void* inInfo);
  void HandleKernelMessage(UInt32 inType, UInt32 inValue);

  mutable VQUSBAudioIOKitObject mKernelDevice;
  mutable VQUSBAudioIOKitObject mEngine;
  mutable VQUSBAudioIOKitObject mInputStream;
  mutable VQUSBAudioIOKitObject mOutputStream;
  CACFString mDeviceUID;

  AudioObjectID mInputStreamID;
  AudioObjectID mOutputStreamID;
  AudioObjectID mClockControlID;

  // Under the IO mutex.
  UInt8* mStatusBlock = nullptr;
  // What this connection takes the status block's lock word to: the owner
  // value the kernel hands out, so that a sibling's close leaves it alone.
  UInt32 mLockValue = 0;
  void* mInputRingMemory = nullptr;
  void* mOutputRingMemory = nullptr;

  // Under the state mutex.
  UInt32 mRunCount = 0;
  bool mInputActive = true;
  bool mOutputActive = true;
  bool mMixable = true;
  UInt32 mExtensionBytes = 0;
  UInt32 mInputLatency = 0;
  UInt32 mOutputLatency = 0;
  UInt32 mRecoveryFlags = 0;
  UInt32 mProductID = 0;

  // Read by the IO thread too.
  std::atomic<UInt64> mSampleRateShadow{0};
  std::atomic<UInt32> mRingFrames{0};
  TimeOutCheckerU mMuteTimer;

  // The notification thread.
  CAGuard mObserverStartGuard{"observer thread start guard"};
  CAGuard mObserverStopGuard{"observer thread stop guard"};
  std::atomic<bool> mObserverStop{false};
  std::atomic<bool> mObserverRunning{false};
  CFRunLoopSourceRef mObserverStopSource = nullptr;
  CFRunLoopRef mObserverRunLoop = nullptr;
  CFMachPortRef mNotificationPort = nullptr;
  CFRunLoopSourceRef mNotificationPortSource = nullptr;
  // Declared last, so that it is joined before the guards its last unlock
  // touches are destroyed.
  CAPThread mObserverThread;
};
