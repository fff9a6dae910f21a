#pragma once
// The common base of the isochronous input and output streams: one
// AudioStreaming interface of the device with its alternate setting, its
// isochronous pipe, the transfer lists (frame records, completion records,
// transfer descriptors, start frames), the USB I/O buffer and the ring the
// audio server plug-in maps. It publishes its formats under the IOAudioStream
// keys, so the plug-in reads it as an audio stream, but it is a plain service.

#include <IOKit/IOBufferMemoryDescriptor.h>
#include <IOKit/IOLocks.h>
#include <IOKit/IOService.h>
#include <IOKit/IOSubMemoryDescriptor.h>
#include <IOKit/audio/IOAudioTypes.h>
#include <IOKit/usb/IOUSBHostFamily.h>
#include <IOKit/usb/IOUSBHostInterface.h>
#include <libkern/c++/OSArray.h>

#include "VelmorUSBAudioStreamControl.h"

class VelmorUSBAudioConfiguration3;
class VelmorUSBAudioStreamDevice;
class VelmorUSBAudioStreamInterface3;

// The statuses a completion takes as success, for a list and for a record.
bool velmorIsAcceptedStreamStatus(IOReturn status);

class VelmorUSBAudioStream3 : public IOService, public VelmorUSBAudioStreamControl {
  OSDeclareDefaultStructors(VelmorUSBAudioStream3)

 public:
  struct AvailableFormat {
    IOAudioStreamFormat format;
    IOAudioSampleRate minimum;
    IOAudioSampleRate maximum;
  };

  bool willTerminate(IOService* provider, IOOptionBits options) override;
  // Gives the ring back to the device, which outlives no stream.
  void stop(IOService* provider) override;

  IOService* streamService() override { return this; }
  bool initWithAudioEngine(VelmorUSBAudioStreamEngine* engine,
                           const IOUSBInterfaceDescriptor* interfaceDescriptor, UInt32 direction,
                           UInt32 startChannel, const char* name,
                           OSDictionary* properties) override;
  virtual UInt32 getNumUSBFrameLists() { return 0; }
  virtual UInt32 getNumUSBFramesPerList() { return 0; }
  virtual UInt32 getNumOfPrepareUSBFrameLists() { return 0; }
  virtual IOReturn allocateTransferBufferDescriptors() { return kIOReturnError; }
  virtual void freeTransferBufferDescriptors();
  virtual IOReturn allocateSampleBuffer() { return kIOReturnError; }
  virtual void freeSampleBuffer() {}
  virtual IOReturn allocateUSBIOBuffer() { return kIOReturnError; }
  virtual void freeUSBIOBuffer() {}
  void prepareIsochronousStream(bool) override {}
  IOReturn startIsochronousStream(SInt32*, UInt64) override { return kIOReturnSuccess; }
  virtual UInt32 getLastTransferredOffset() { return ringPosition_; }
  virtual UInt32 getSizeOfSample() { return bytesPerSampleFrame_; }
  virtual UInt32 getSizeOfSampleBuffer() { return ringSize_; }
  void eraseSampleBuffer() override;
  IOReturn setFormat(const IOAudioStreamFormat* format, OSDictionary* dictionary,
                     bool callDriver) override;
  IOReturn setFormat(const IOAudioStreamFormat* format, bool callDriver) override;
  virtual IOReturn setFormatCore(const IOAudioStreamFormat* format, OSDictionary* dictionary,
                                 bool callDriver);
  void addAvailableFormat(const IOAudioStreamFormat* format, const IOAudioSampleRate* minimumRate,
                          const IOAudioSampleRate* maximumRate) override;
  void clearAvailableFormats() override;
  // Takes the matching record's driver tag into format.
  virtual bool validateFormat(IOAudioStreamFormat* format, const IOAudioSampleRate* rate);
  virtual void freeCore();
  virtual void setSampleBuffer(void* pointer, UInt32 size);
  virtual void* getSampleBuffer() { return ring_; }
  const IOAudioStreamFormat* getFormat() override { return &format_; }
  UInt32 getDirection() override { return kIODirectionIn; }
  virtual void replaceAvailableFormats(UInt32 channels, UInt32 driverTag);

  OSDictionary* createDictionaryFromFormat(const IOAudioStreamFormat* format,
                                           OSDictionary* dictionary) override;
  static OSDictionary* dictionaryFromFormat(const IOAudioStreamFormat* format,
                                            OSDictionary* dictionary);
  VelmorUSBAudioConfiguration3* getConfiguration();

  void setSavedFormat(const IOAudioStreamFormat* format) override;
  void setInterfaceNumber(UInt8 interfaceNumber) override { interfaceNumber_ = interfaceNumber; }
  void setAlternateSetting(UInt8 alternateSetting) override {
    alternateSetting_ = alternateSetting;
  }
  bool isValidAlternateSetting(UInt8 alternateSetting) override;
  IOReturn getValidAlternateSetting(UInt8* alternateSetting) override;
  IOReturn performFormatChange(const IOAudioStreamFormat* format, const IOAudioSampleRate* rate,
                               UInt32 ringFrames) override;
  IOReturn setCurrentAlternateInterface() override;
  IOReturn setRootAlternateInterface() override;
  IOReturn allocatePipe() override;
  void freePipe() override;
  virtual IOReturn reallocateUSBIsochronousFrames(UInt8 interfaceNumber, UInt8 alternateSetting);
  virtual void setStreamingErrorFlag();

  // Engine seams the subclass that has them answers.
  void setAdjustStartSamples(SInt32) override {}
  void setOutputStart(UInt32, UInt32) override {}
  UInt64 getProcessedSamples(UInt64) override { return 0; }
  UInt64 getUnprocessedSamples(UInt64) override { return 0; }

  // For tests and the output stream's sizing.
  UInt32 getTransactionCapacity() const { return transactionCapacity_; }
  UInt32 getRecordsPerList() const { return recordsPerList_; }
  UInt32 getTransactionsPerFrame() const { return transactionsPerFrame_; }
  UInt32 getNominalBytesPerTransaction() const { return nominalBytesPerTransaction_; }
  UInt32 getCurrentRate() const override { return currentRate_; }
  UInt8 getCurrentAlternateSetting() const { return alternateSetting_; }
  UInt8 getInterfaceNumber() const override { return interfaceNumber_; }
  SInt32 getOutstandingLists() const { return __atomic_load_n(&outstanding_, __ATOMIC_SEQ_CST); }

 protected:
  void free() override;

  VelmorUSBAudioStreamDevice* device() const;
  VelmorUSBAudioStreamInterface3* streamingInterface(UInt8 interfaceNumber, UInt8 alternateSetting);
  // The pipe, retained for one submission; null once freePipe began.
  IOUSBHostPipe* retainPipe();
  bool hasPipe() const { return __atomic_load_n(&pipe_, __ATOMIC_SEQ_CST) != nullptr; }
  bool isStarted() const { return __atomic_load_n(&started_, __ATOMIC_SEQ_CST); }
  void setStarted(bool started) { __atomic_store_n(&started_, started, __ATOMIC_SEQ_CST); }
  // The engine's stop flag or the device's error bit: completions stop.
  bool completionsStop() const;
  IOReturn selectAlternateSettingReopening(UInt8 alternateSetting);

  VelmorUSBAudioStreamEngine* engine_ = nullptr;
  IOAudioStreamFormat format_{};
  AvailableFormat* formats_ = nullptr;
  OSArray* availableFormats_ = nullptr;
  UInt32 formatCount_ = 0;
  UInt8* ring_ = nullptr;
  UInt32 ringBytes_ = 0;
  bool started_ = false;
  bool inputAsynchronous_ = true;
  UInt8 speed_ = kUSBHostConnectionSpeedFull;
  UInt8 alternateSetting_ = 0;
  UInt8 interfaceNumber_ = 0;
  SInt32 outstanding_ = 0;
  UInt32 currentRate_ = 0;
  UInt32 ringPosition_ = 0;
  UInt32 transactionCapacity_ = 0;
  UInt32 recordsPerList_ = 0;
  UInt32 transactionsPerFrame_ = 0;
  UInt64 nextListIndex_ = 0;
  UInt32 nominalBytesPerTransaction_ = 0;
  UInt32 bytesPerSampleFrame_ = 0;
  UInt32 ringSize_ = 0;
  UInt32 frameRecordBytes_ = 0;
  UInt64 nextFirstFrame_ = 0;
  UInt64* startFrames_ = nullptr;
  IOBufferMemoryDescriptor* ioBuffer_ = nullptr;
  IOSubMemoryDescriptor** transferDescriptors_ = nullptr;
  IOUSBHostInterface* interface_ = nullptr;
  IOUSBHostIsochronousCompletion* completions_ = nullptr;
  IOUSBHostIsochronousFrame* frameRecords_ = nullptr;
  IOUSBHostPipe* pipe_ = nullptr;
  bool outputsFollowInput_ = false;
  // A ring frame holds every channel of the alternate setting rather than
  // the format's.
  bool ringHoldsAlternateChannels_ = false;
  UInt32 alternateChannels_ = 0;
  IOAudioStreamFormat savedFormat_{};
  UInt8 validAlternateSetting_ = 0;
  UInt32 recoveryFlags_ = 0;
  // Taken around handing out and dropping the pipe, never around a submission.
  IOLock* pipeLock_ = nullptr;

 private:
  IOReturn allocateTransferParametersArray();
  void freeTransferParametersArray();
  IOReturn changeRate(VelmorUSBAudioStreamInterface3** streaming, UInt8 interfaceNumber,
                      UInt8* alternateSetting, UInt32 rate);
  // setFormat's per-alternate-setting search; false when none was taken.
  bool takeAlternateSettingForRate(UInt32 rate, UInt8* taken);
};
