#pragma once
// The audio family front-end's side of the shared stream creation: each
// stream is the family's stream around its isochronous transfers, which the
// walk is handed; the family's stream keeps the available formats (32-bit
// depths offered mixable and not on an Audio Class 2.0 device) and the
// current format, the transfers the format they run.

#include "VelmorUSBAudioStreamCreationDevice.h"
#include "VelmorUSBAudioStreamCreationEngine.h"

class VelmorUSBAudioDevice2;
class VelmorUSBAudioEngine2;
class VelmorUSBAudioStream2;

class VelmorUSBAudioEngine2Creation : public VelmorUSBAudioStreamCreationEngine,
                                      public VelmorUSBAudioStreamCreationDevice {
 public:
  VelmorUSBAudioEngine2Creation(VelmorUSBAudioEngine2* engine, VelmorUSBAudioDevice2* device)
      : engine_(engine), device_(device) {}

  VelmorUSBAudioStreamControl* createStream(const IOUSBInterfaceDescriptor* interfaceDescriptor,
                                            bool isInput, UInt32 startingChannel) override;
  IOReturn addStream(VelmorUSBAudioStreamControl* stream) override;
  void releaseStream(VelmorUSBAudioStreamControl* stream) override;
  VelmorUSBAudioStreamControl* getStream(bool isInput, UInt32 index) override;
  void setInputAsynchronous(bool asynchronous) override;
  void addAvailableFormat(VelmorUSBAudioStreamControl* stream, const IOAudioStreamFormat& format,
                          const IOAudioSampleRate& rate) override;
  void clearAvailableFormats(VelmorUSBAudioStreamControl* stream) override;
  void setSavedFormat(VelmorUSBAudioStreamControl* stream,
                      const IOAudioStreamFormat& format) override;
  IOReturn setCurrentFormat(VelmorUSBAudioStreamControl* stream,
                            const IOAudioStreamFormat& format) override;
  IOReturn performFormatChange(VelmorUSBAudioStreamControl* stream,
                               const IOAudioStreamFormat* format,
                               const IOAudioSampleRate* rate) override;
  void setSampleRate(const IOAudioSampleRate* rate) override;
  void updateChannelNames() override;

  VelmorUSBAudioConfiguration3* getConfiguration() override;
  UInt32 getRecoveryFlags() const override;
  OSArray* getSampleRateArray() override;
  OSArray* getBitResolutionArray() override;
  SInt32 getAdjustStartSamples() const override;
  IOReturn getDeviceCurrentSampleRate(UInt32* rate, bool retryOnStall) override;
  VelmorUSBAudioClockRequests* clockRequests() override;

 private:
  // The family's stream around the transfers: the one being built, or one
  // the engine holds.
  VelmorUSBAudioStream2* streamOf(VelmorUSBAudioStreamControl* transfers) const;
  bool formatsPerAlternateSetting() const;
  // With formats per alternate setting the walk lists none: the family's
  // stream offers the format's own layout, with the channels the device
  // names, at every listed rate, keeps it as its saved format and takes it
  // as its current one.
  IOReturn takeFormat(VelmorUSBAudioStream2* stream, const IOAudioStreamFormat& format);

  VelmorUSBAudioEngine2* engine_;
  VelmorUSBAudioDevice2* device_;
  VelmorUSBAudioStream2* building_ = nullptr;
};
