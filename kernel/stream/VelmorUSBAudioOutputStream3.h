#pragma once
// The isochronous output stream: sends the output ring the audio server
// plug-in fills, packet sizes from the nominal rate or from the samples the
// input received, clears audio once the device took it, and can treat drift
// between output and input as a streaming error. The ring is the start of
// the USB I/O buffer; an extension area after it repeats the ring's first
// bytes, so a list that starts near the ring's end reads on contiguously.

#include "VelmorUSBAudioStream3.h"

class VelmorUSBAudioOutputStream3 : public VelmorUSBAudioStream3 {
  OSDeclareDefaultStructors(VelmorUSBAudioOutputStream3)

 public:
  static constexpr UInt32 kLists = 20;
  static constexpr UInt32 kFramesPerList = 20;
  static constexpr UInt32 kListsAtStart = 4;

  bool initWithAudioEngine(VelmorUSBAudioStreamEngine* engine,
                           const IOUSBInterfaceDescriptor* interfaceDescriptor, UInt32 direction,
                           UInt32 startChannel, const char* name,
                           OSDictionary* properties) override;
  UInt32 getNumUSBFrameLists() override { return kLists; }
  UInt32 getNumUSBFramesPerList() override { return kFramesPerList; }
  UInt32 getNumOfPrepareUSBFrameLists() override { return kListsAtStart; }
  UInt32 getDirection() override { return 0; }
  IOReturn allocateUSBIOBuffer() override;
  void freeUSBIOBuffer() override;
  IOReturn allocateTransferBufferDescriptors() override;
  IOReturn allocateSampleBuffer() override;
  void freeSampleBuffer() override;
  void eraseSampleBuffer() override;
  void prepareIsochronousStream(bool inputAsynchronous) override;
  IOReturn startIsochronousStream(SInt32* listIndex, UInt64 frameNumber) override;
  void setAdjustStartSamples(SInt32 samples) override { adjustStartSamples_ = samples; }

  virtual IOReturn prepareAndWriteStream(UInt64 listIndex, UInt64 frameNumber,
                                         bool useAdjustedInput);
  virtual void writeCompletion(void* parameter, IOReturn status,
                               IOUSBHostIsochronousFrame* records);
  virtual UInt32 getThresholdSamples() { return thresholdSamples_; }
  virtual void updateThresholdSamples();
  virtual void updateMaxSamplesPerList();
  static void writeCompletionAction(void* owner, void* parameter, IOReturn status,
                                    IOUSBHostIsochronousFrame* records);

  // For tests.
  UInt32 getExtensionSize() const { return extensionSize_; }
  UInt32 getMaxSamplesPerList() const { return maxSamplesPerList_; }
  UInt32 getPlannedOffset() const { return plannedOffset_; }
  // The records of a list as last planned.
  const IOUSBHostIsochronousFrame* getListRecords(UInt32 listIndex) const;
  IOSubMemoryDescriptor* getListDescriptor(UInt32 listIndex) const;

 protected:
  // At a completion's start, before its records move the transferred
  // position: clears the audio the previous list carried.
  virtual void completionStarts();
  // After a list's submission at listStart (bytes into the ring).
  virtual void listSubmitted(UInt32, UInt32) {}

  // The log lines' places: list status, record status, drift, resubmission.
  struct Places {
    int list;
    int record;
    int drift;
    int resubmission;
  };
  Places places_{467, 528, 558, 572};

 private:
  // The most sample frames a list can carry under either sizing and the
  // start adjustment: the extension area holds one such list.
  UInt32 largestListSampleFrames() const;
  void clearPlayedAudio();

  UInt32 plannedOffset_ = 0;
  UInt32 clearedUpTo_ = 0;
  UInt32 remainder_ = 0;
  UInt32 extensionSize_ = 0;
  UInt32 thresholdSamples_ = 0;
  UInt32 maxSamplesPerList_ = 0;
  SInt32 adjustStartSamples_ = 0;
  SInt32 remainingAdjust_ = 0;
  bool ringHeld_ = false;
  // Sample frames per record of the list being planned.
  UInt32 planned_[kFramesPerList * 8] = {};
};
