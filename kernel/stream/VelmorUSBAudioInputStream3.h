#pragma once
// The isochronous input stream: receives the device's IN packets into the
// input ring the audio server plug-in maps, publishes the ring's write
// position, drives the engine's time stamps and input count, and in the
// outputs-follow-input mode starts the output stream.

#include "VelmorUSBAudioStream3.h"

class VelmorUSBAudioInputStream3 : public VelmorUSBAudioStream3 {
  OSDeclareDefaultStructors(VelmorUSBAudioInputStream3)

 public:
  static constexpr UInt32 kLists = 200;
  static constexpr UInt32 kFramesPerList = 2;
  static constexpr UInt32 kListsAtStart = 64;

  bool initWithAudioEngine(VelmorUSBAudioStreamEngine* engine,
                           const IOUSBInterfaceDescriptor* interfaceDescriptor, UInt32 direction,
                           UInt32 startChannel, const char* name,
                           OSDictionary* properties) override;
  UInt32 getNumUSBFrameLists() override { return kLists; }
  UInt32 getNumUSBFramesPerList() override { return kFramesPerList; }
  UInt32 getNumOfPrepareUSBFrameLists() override { return kListsAtStart; }
  UInt32 getDirection() override { return kIODirectionIn; }
  IOReturn allocateUSBIOBuffer() override;
  void freeUSBIOBuffer() override;
  IOReturn allocateTransferBufferDescriptors() override;
  IOReturn allocateSampleBuffer() override;
  void freeSampleBuffer() override;
  void prepareIsochronousStream(bool inputAsynchronous) override;
  IOReturn startIsochronousStream(SInt32* listIndex, UInt64 frameNumber) override;
  void setOutputStart(UInt32 framesPerStart, UInt32 lists) override;
  UInt64 getUnprocessedSamples(UInt64 frameNumber) override;
  UInt64 getProcessedSamples(UInt64 frameNumber) override;

  virtual IOReturn prepareAndReadStream(UInt64 listIndex, UInt64 frameNumber);
  virtual void readCompletion(void* parameter, IOReturn status, IOUSBHostIsochronousFrame* records);
  static void readCompletionAction(void* owner, void* parameter, IOReturn status,
                                   IOUSBHostIsochronousFrame* records);

  // For tests.
  UInt32 getSlotSize() const { return slotSize_; }
  IOLock* getStreamLock() const { return streamLock_; }
  UInt32 getOutputStartState() const {
    return __atomic_load_n(&outputStartState_, __ATOMIC_SEQ_CST);
  }

 protected:
  void free() override;
  // Under the stream's lock, after a completion moved the ring position.
  virtual void ringPositionChanged();

  // The log lines' places: list status, record status, resubmission.
  struct Places {
    int list;
    int record;
    int resubmission;
  };
  Places places_{404, 463, 593};

 private:
  enum : UInt32 { kWaitingForData = 0, kCounting = 1, kRunning = 2 };
  // The stream error when the start of the outputs lost every list.
  void checkStarved();
  UInt32 copyIntoRing(const UInt8* source, UInt32 length);

  SInt64 lastCompletedList_ = -1;
  UInt32 ioBufferSize_ = 0;
  UInt32 slotSize_ = 0;
  UInt32 bytesPerList_ = 0;
  UInt8* ringBytesPointer_ = nullptr;
  UInt8* ioBytes_ = nullptr;
  IOBufferMemoryDescriptor* ringBuffer_ = nullptr;
  IOLock* streamLock_ = nullptr;
  UInt32 outputStartState_ = kWaitingForData;
  UInt32 outputStartFrames_ = 0;
  UInt32 framesPerOutputStart_ = 0;
  UInt32 outputListsToStart_ = 0;
};
