#pragma once
// The audio family front-end's stream base: the family owns the format and
// the sample buffer; the stream keeps the ring's own layout (its frame holds
// every channel of the alternate setting in use, which may be more than the
// format announces), the formats it offers per rate, and wraps a client's
// format change in a pause of the engine and a mute. With "RecoveryFlags"
// 0x20 the alternate setting follows a format's rate.

#include <IOKit/audio/IOAudioStream.h>
#include <IOKit/usb/USB.h>
#include <libkern/c++/OSArray.h>

#include "VelmorUSBAudioStreamConversion.h"

class VelmorUSBAudioEngine2;
class VelmorUSBAudioStream3;
class VelmorUSBAudioStreamControl;

class VelmorUSBAudioStream2 : public IOAudioStream {
  OSDeclareDefaultStructors(VelmorUSBAudioStream2)

 public:
  // The channels before the first name "NA"; all of them without one.
  static UInt32 countNamedChannels(const OSArray* names);

  // The family's stream with its isochronous transfers on the
  // AudioStreaming interface of interfaceDescriptor.
  bool initWithAudioEngine(VelmorUSBAudioEngine2* engine,
                           const IOUSBInterfaceDescriptor* interfaceDescriptor,
                           IOAudioStreamDirection direction, UInt32 startChannel,
                           const char* description, OSDictionary* properties);
  using IOAudioStream::initWithAudioEngine;
  // The transfers' interface, pipe and lists; null for a stream made
  // without an interface.
  VelmorUSBAudioStreamControl* getTransfers() const;
  // The AudioStreaming interface the transfers run on; 0 without them.
  UInt8 getInterfaceNumber() const;
  // The channels the device names before its first "NA" for the valid
  // alternate setting of an Audio Class 2.0 interface; 0 on any failure.
  UInt32 getVirtualNumChannels();
  // The transfers free their pipe and close their interface.
  bool willTerminate(IOService* provider, IOOptionBits options) override;
  // The transfers go; the engine's hooks they call must outlive them.
  void releaseTransfers();
  // The transfers' ring (null when they dropped it) becomes the family's
  // sample buffer: ringSize bytes of frames of ringChannels, then
  // extensionBytes that repeat the ring's start.
  void transfersRing(UInt8* ring, UInt32 ringSize, UInt32 bytesPerFrame, UInt32 ringChannels,
                     UInt32 extensionBytes);

  virtual UInt32 getCurrentSampleFrame() { return 0; }
  UInt32 getSizeOfSample() const { return bytesPerSampleFrame_; }
  UInt32 getSizeOfSampleBuffer() const { return ringSize_; }
  UInt32 getRingChannels() const { return ringChannels_; }
  VelmorUSBAudioStreamConversion::Ring ring() const;
  // A format change's ring: the alternate setting's channels at the width.
  void setRingLayout(UInt32 ringChannels, UInt32 bitWidth);
  void eraseSampleBuffer();

  void setSavedFormat(const IOAudioStreamFormat* format);
  // The saved format with the channels and driver tag, at every rate of
  // rates (OSNumbers) in order; 32-bit depths again with the mixable flag
  // inverted.
  void replaceAvailableFormats(UInt32 channels, UInt32 driverTag, const OSArray* rates);
  // Where formats follow the alternate setting: the format's own layout
  // offered at every rate of rates, kept as the saved format and taken as
  // the current one, without the engine.
  IOReturn takeFormat(const IOAudioStreamFormat& format, const OSArray* rates);

  // Pauses a running engine, brackets the change as a configuration change
  // when callDriver, and mutes for 2000 ms after resuming. With 0x20 the
  // transfers first pick the alternate setting for the dictionary's rate,
  // and the format takes its channels and driver tag.
  IOReturn setFormat(const IOAudioStreamFormat* format,
                     const IOAudioStreamFormatExtension* formatExtension, OSDictionary* dictionary,
                     bool callDriver) override;
  using IOAudioStream::setFormat;

 protected:
  void free() override;
  virtual VelmorUSBAudioStream3* createTransfers() { return nullptr; }
  // After the ring was replaced.
  virtual void ringReplaced(UInt32) {}
  // The ring and what lies behind it, from IOMallocZero; handed to the family.
  bool allocateRing(UInt32 ringBytes, UInt32 extraBytes);
  VelmorUSBAudioEngine2* engine() const;
  // The family's setFormat with the format the alternate setting follows.
  // An offered format of the same sample layout (any channels) at the
  // dictionary's rate, when it has one.
  bool offersLayout(const IOAudioStreamFormat& format, OSDictionary* dictionary) const;
  IOReturn setFormatFollowingRate(const IOAudioStreamFormat* format,
                                  const IOAudioStreamFormatExtension* formatExtension,
                                  OSDictionary* dictionary, bool callDriver);

  UInt32 ringChannels_ = 0;
  UInt32 bytesPerSampleFrame_ = 0;
  UInt32 ringSize_ = 0;
  UInt8* ring_ = nullptr;
  UInt32 ringAllocation_ = 0;
  IOAudioStreamFormat savedFormat_{};
  VelmorUSBAudioStream3* transfers_ = nullptr;
};
