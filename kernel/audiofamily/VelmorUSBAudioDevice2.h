#pragma once
// The audio family front-end's device: it opens the USB device, names itself
// to the family by "RecoveryFlags", makes its engine with the clock-source
// selector, serves the status interrupt, runs the 128 ms service timer
// with the frame clock, recovers from stream
// errors on its 8th tick, polls the device's rate and clock source on every
// 2nd where the personality asks for it, and follows the family's power
// states. The error word is raised by the streams.

#include <IOKit/IOTimerEventSource.h>
#include <IOKit/audio/IOAudioDevice.h>
#include <IOKit/audio/IOAudioSelectorControl.h>
#include <IOKit/usb/IOUSBHostDevice.h>
#include <libkern/c++/OSArray.h>

#include "VelmorUSBAudioClassRequests.h"
#include "VelmorUSBAudioFrameClock.h"
#include "VelmorUSBAudioStatusInterrupt.h"
#include "VelmorUSBAudioStreamDevice.h"
#include "VelmorUSBAudioVendorRequests.h"

class VelmorUSBAudioConfiguration3;
class VelmorUSBAudioEngine2;

class VelmorUSBAudioDevice2 : public IOAudioDevice, public VelmorUSBAudioStreamDevice {
  OSDeclareDefaultStructors(VelmorUSBAudioDevice2)

 public:
  // Allocates the frame clock's lock.
  bool init(OSDictionary* dictionary) override;
  using IOAudioDevice::init;
  // Finds the USB device among the provider and its providers; none: false.
  bool start(IOService* provider) override;
  void stop(IOService* provider) override;
  bool willTerminate(IOService* provider, IOOptionBits options) override;
  bool initHardware(IOService* provider) override;
  // Sleep brackets the engine in a configuration change and stops the
  // service timer; waking re-arms it, completes the change and, to the
  // active state, mutes for 2000 ms.
  IOReturn performPowerStateChange(IOAudioDevicePowerState oldPowerState,
                                   IOAudioDevicePowerState newPowerState,
                                   UInt32* microsecondsUntilComplete) override;

  virtual IOReturn createAudioEngine();
  virtual bool openUSBDevice(IOService* provider);
  virtual void closeUSBDevice(IOService* provider);

  VelmorUSBAudioEngine2* getCurrentAudioEngine() const;
  virtual void eraseInputSampleBuffer();

  // What the streams ask of the device; this front-end shares no status
  // block and no rings.
  UInt32 getRecoveryFlags() const override { return recoveryFlags_; }
  // The personality's "SampleRates"; null without one.
  OSArray* getSampleRateArray() override;
  // The personality's "BitResolutions"; null without one.
  virtual OSArray* getBitResolutionArray();
  // Element index of a personality array of numbers ("SampleOffsetO" and
  // the like); 0 when the array or the element is missing.
  virtual UInt32 getNumSpecifiedSamples(const char* key, UInt32 index);
  VelmorUSBAudioConfiguration3* getConfiguration() override { return configuration_; }
  IOUSBHostDevice* getUSBDevice() const override { return usbDevice_; }
  virtual bool isTargetUSBAudio0200() const;
  IOReturn getValidAlternateSettingsControl(UInt8 interfaceNumber, UInt8 entity,
                                            UInt8* mask) override;
  IOReturn setDeviceSampleRate(UInt32 rate, UInt8 endpointAddress, bool retryOnStall) override;
  IOReturn getSamplingFrequencyControlRange(UInt8 interfaceNumber, UInt8 clockID, UInt8** block,
                                            UInt32* blockSize) override;
  IOReturn getSamplingFrequencyControlCurrent(UInt8 interfaceNumber, UInt8 clockID,
                                              UInt32* rate) override;
  IOReturn setSamplingFrequencyControlCurrent(UInt8 interfaceNumber, UInt8 clockID,
                                              UInt32 rate) override;
  void eraseOutputSampleBuffer() override;
  USDStatusBlock* getStatusBlock() const override { return nullptr; }
  void setSampleBufferUSD(IOBufferMemoryDescriptor*, UInt32) override {}
  SInt32 getAdjustStartSamples() const { return adjustStartSamples_; }
  bool isFullSpeedBehindHighSpeedHub() const { return fullSpeedBehindHighSpeedHub_; }

  VelmorUSBAudioVendorRequests requests() { return {usbDevice_, this}; }

  // The clock sources.
  IOReturn createClockSource(VelmorUSBAudioEngine2* engine, bool replace);
  static IOReturn clockSourceChangeHandler(OSObject* target, IOAudioControl* control,
                                           SInt32 oldValue, SInt32 newValue);
  IOReturn setGenericClockSource(UInt32 index);
  IOReturn updateClockSourceNames();
  IOAudioSelectorControl* getClockSourceControl() const { return clockSourceControl_; }
  UInt32 getClockSourceIndex() const { return clockSourceIndex_; }

  // Bit 0: a stream reported an error. Sets it; true when it was clear.
  bool raiseStreamError() override {
    return !(__atomic_fetch_or(&errorWord_, 1, __ATOMIC_SEQ_CST) & 1);
  }
  bool hasStreamError() const override {
    return __atomic_load_n(&errorWord_, __ATOMIC_SEQ_CST) & 1;
  }
  // Every service tick: on the 8th a raised error is cleared and the engine
  // paused, reconfigured, muted for 2000 ms and resumed.
  virtual IOReturn errorCheckTimerFired();
  // Every service tick: on the 2nd the device's status is checked.
  virtual IOReturn deviceStatusChecckTimerFired();
  // With "RecoveryFlags" 0x40 and 0x80: the device's clock source and rate
  // are read, and a change of either that the engine can take is made
  // with the engine paused, inside a configuration change.
  virtual IOReturn checkDeviceStatusChangeHandler(bool retryOnStall);

  // What the status interrupt's codes 3, 6 and 7 announce; the others are
  // not served here.
  virtual IOReturn updatedSampleRate();
  virtual IOReturn updatedChannelNames();
  virtual IOReturn updatedClockSourceNames();
  // Samples the frame clock (false when it could not be read), then the
  // error check and the status poll.
  virtual bool timerFiredFunction();
  virtual UInt64 calcTimeStamp(UInt64 frame, UInt32 position, UInt32 units);
  // The channels the device names before its first "NA", of channels
  // asked for with vendor request 6; 0 when it names none.
  UInt32 getNamedChannelCount(bool isInput, UInt32 channels);

 protected:
  void free() override;

 private:
  static void timerFiredAction(OSObject* owner, IOTimerEventSource* sender);
  bool startTimer();
  void stopTimer();
  VelmorUSBAudioClassRequests classRequests() { return {usbDevice_, this, isTargetUSBAudio0200()}; }
  // The configuration, its model, the hub byte and "AdjustStartSamples".
  IOReturn configureDevice();
  // The clock-source names and current index, as the device answers them.
  void readClockSources();
  // A running engine is paused; resumeAfterChange then mutes it for
  // 2000 ms and resumes it. A stopped engine is changed as it is.
  static bool pauseForChange(VelmorUSBAudioEngine2* engine);
  static void resumeAfterChange(VelmorUSBAudioEngine2* engine, bool paused);
  IOReturn startStatusInterrupt();
  static void statusChanged(IOService* owner, UInt8 code);
  // An index the device may report that this device can take as current.
  bool isAdoptableClockSource(SInt32 index) const;

  VelmorUSBAudioStatusInterrupt statusInterrupt_;
  VelmorUSBAudioFrameClock frameClock_;
  UInt32 errorCheckTicks_ = 0;
  UInt32 statusPollTicks_ = 0;
  volatile UInt64 errorWord_ = 0;
  UInt32 recoveryFlags_ = 0;
  OSArray* clockSourceNames_ = nullptr;
  IOAudioSelectorControl* clockSourceControl_ = nullptr;
  UInt32 clockSourceIndex_ = 0;
  IOUSBHostDevice* usbDevice_ = nullptr;  // the provider or above it; not retained
  IOTimerEventSource* timer_ = nullptr;
  VelmorUSBAudioConfiguration3* configuration_ = nullptr;
  bool fullSpeedBehindHighSpeedHub_ = false;
  SInt32 adjustStartSamples_ = 0;
};
