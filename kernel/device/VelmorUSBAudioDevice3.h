#pragma once
// The kernel service matched on one of the maker's USB audio devices: it
// configures the device, builds the descriptor model, creates and starts the
// audio engine, owns the work loop, command gate, 128 ms service timer and
// status interrupt, takes part in power management and owns the memory
// shared with the audio server plug-in.

#include <IOKit/IOBufferMemoryDescriptor.h>
#include <IOKit/IOCommandGate.h>
#include <IOKit/IOLocks.h>
#include <IOKit/IOService.h>
#include <IOKit/IOTimerEventSource.h>
#include <IOKit/IOWorkLoop.h>
#include <IOKit/usb/IOUSBHostDevice.h>
#include <IOKit/usb/IOUSBHostInterface.h>
#include <IOKit/usb/IOUSBHostPipe.h>
#include <mach/port.h>

#include "USDStatusBlock.h"
#include "VelmorUSBAudioClassRequests.h"
#include "VelmorUSBAudioConfiguration3.h"
#include "VelmorUSBAudioFrameClock.h"
#include "VelmorUSBAudioRecoveryFlags.h"
#include "VelmorUSBAudioStatusInterrupt.h"
#include "VelmorUSBAudioStreamCreationDevice.h"
#include "VelmorUSBAudioStreamDevice.h"

class VelmorUSBAudioEngine3;

// Audio power states.
enum : UInt32 {
  kVelmorAudioPowerSleep = 0,
  kVelmorAudioPowerIdle = 1,
  kVelmorAudioPowerActive = 2,
};

// The maker's vendor requests; the status interrupt names what changed by
// the same numbers.
enum : UInt8 {
  kVendorRequestClockSourceName = 3,
  kVendorRequestCurrentClockSource = 4,
  kVendorRequestSelectClockSource = 5,
  kVendorRequestChannelName = 6,
  kVendorRequestCurrentSampleRate = 7,
  kVendorRequestLatencyTable = 0x0C,
};

// Notification messages to the audio server plug-in.
enum : UInt32 {
  kK2UNotificationConfigurationChanged = 1,
  kK2UNotificationPowerState = 2,
};

// The controls the user client sets.
enum : UInt32 { kU2KControlSampleRate = 0, kU2KControlClockSource = 1 };
// Read through selector 4: the value this connection's reader takes the
// status block's lock word to.
enum : UInt32 { kU2KControlStatusLockOwner = 2 };

// Shared memory areas.
enum : UInt32 { kUSDBufferStatus = 0, kUSDBufferInput = 1, kUSDBufferOutput = 2 };

inline constexpr UInt32 kUSDNotificationPortSlots = 4;

class VelmorUSBAudioDevice3 : public IOService,
                              public VelmorUSBAudioStreamDevice,
                              public VelmorUSBAudioStreamCreationDevice {
  OSDeclareDefaultStructors(VelmorUSBAudioDevice3)

 public:
  bool init(OSDictionary* dictionary) override;
  using IOService::init;
  bool start(IOService* provider) override;
  void stop(IOService* provider) override;
  bool willTerminate(IOService* provider, IOOptionBits options) override;
  IOWorkLoop* getWorkLoop() const override;
  IOReturn setPowerState(unsigned long powerStateOrdinal, IOService* whatDevice) override;

  virtual bool initHardware(IOService* provider);
  virtual IOReturn createAudioEngine();
  virtual IOReturn performPowerStateChange(UInt32 oldState, UInt32 newState);
  OSArray* getBitResolutionArray() override;
  virtual UInt32 getNumSpecifiedSamples(const char* key, UInt32 index);
  OSArray* getSampleRateArray() override;
  VelmorUSBAudioConfiguration3* getConfiguration() override;
  VelmorUSBAudioClockRequests* clockRequests() override { return this; }
  virtual UInt64 calcTimeStamp(UInt64 frame, UInt32 position, UInt32 units);
  virtual void eraseInputSampleBuffer();
  void eraseOutputSampleBuffer() override;
  // bytesTransferred (when asked) is what the device answered.
  virtual IOReturn deviceRequest(StandardUSB::DeviceRequest& request, void* data, bool retryOnStall,
                                 UInt32* bytesTransferred = nullptr);
  // On success *block holds *blockSize bytes (IOMalloc; the caller frees it).
  // On failure nothing is left allocated and *block is null.
  IOReturn getSamplingFrequencyControlRange(UInt8 interfaceNumber, UInt8 clockID, UInt8** block,
                                            UInt32* blockSize) override;
  IOReturn getSamplingFrequencyControlCurrent(UInt8 interfaceNumber, UInt8 clockID,
                                              UInt32* rate) override;
  IOReturn setSamplingFrequencyControlCurrent(UInt8 interfaceNumber, UInt8 clockID,
                                              UInt32 rate) override;
  IOReturn getValidAlternateSettingsControl(UInt8 interfaceNumber, UInt8 entity,
                                            UInt8* mask) override;
  virtual bool isTargetUSBAudio0200();
  virtual IOReturn updatedSampleRate();
  virtual IOReturn updatedClockSource();
  virtual IOReturn updatedChannelNames();
  virtual IOReturn updatedClockSourceNames();
  virtual IOReturn updatedSampleLatency();
  virtual bool initCore(OSDictionary* dictionary);
  virtual void freeCore();
  virtual bool startCore(IOService* provider);
  virtual void stopCore(IOService* provider);
  virtual IOReturn activateAudioEngine(VelmorUSBAudioEngine3* engine);
  virtual IOReturn protectedSetPowerState(UInt32 state);
  virtual IOReturn initiatePowerStateChange();
  virtual IOReturn protectedCompletePowerStateChange();
  virtual bool timerFiredFunction();
  virtual IOReturn errorCheckTimerFired();
  virtual IOReturn deviceStatusChecckTimerFired();
  virtual bool openUSBDevice();
  virtual void closeUSBDevice();
  virtual IOReturn getCurrentSettingAttribute(UInt8 interfaceNumber, UInt8 entity,
                                              UInt8 controlSelector, UInt8 channel, UInt16* value);
  virtual IOReturn getCurrentSettingAttribute(UInt8 interfaceNumber, UInt8 entity,
                                              UInt8 controlSelector, UInt8 channel, UInt32* value);
  virtual IOReturn setCurrentSettingAttribute(UInt8 interfaceNumber, UInt8 entity,
                                              UInt8 controlSelector, UInt8 channel, UInt32 value);
  // Without a buffer: reads the first 14 bytes and answers the block's size.
  // With one: reads *size bytes and answers in *size the bytes received.
  virtual IOReturn getRangeAttribute(UInt8 interfaceNumber, UInt8 entity, UInt8 controlSelector,
                                     UInt8 channel, UInt32* size, UInt8* buffer);

  // Device requests of the maker's devices.
  IOReturn setDeviceSampleRate(UInt32 rate, UInt8 endpointAddress, bool retryOnStall) override;
  IOReturn getDeviceCurrentSampleRate(UInt32* rate, bool retryOnStall) override;
  virtual UInt32 getDeviceSampleLatency(bool isInput, UInt32 rate);
  // A new array of count names (fewer when a request failed); the caller
  // releases it.
  virtual OSArray* getDeviceChannelNames(bool isInput, UInt32 count);
  virtual IOReturn updateClockSourceNames();
  virtual IOReturn setDeviceClockSource(UInt32 index);
  virtual IOReturn getDeviceClockSource(SInt32* index, bool retryOnStall);
  virtual IOReturn checkDeviceStatusChangeHandler(bool retryOnStall);

  // Frame clock.
  virtual IOReturn getCurrentFrameNumber(UInt64* frame, UInt64* time, bool waitForEdge);

  // Shared memory, the hardware start count and notifications.
  // Status block, input ring or output ring, retained for the caller.
  virtual IOBufferMemoryDescriptor* getBuffer(UInt32 type);
  void setSampleBufferUSD(IOBufferMemoryDescriptor* buffer, UInt32 direction) override;
  // Counted across connections; only a start that succeeded counts.
  virtual IOReturn startHardware();
  virtual void stopHardware();
  // The port takes the next slot, in registration order; a connection that
  // registers again replaces its port. Owner null: kept while the device
  // lives.
  virtual IOReturn registerNotificationPort(mach_port_t port, OSObject* owner);
  // Frees the owner's slot; the later slots move up, keeping their order.
  virtual void releaseNotificationPorts(OSObject* owner);
  // Every registered port gets the message, also after one failed; the
  // first failure is answered.
  virtual IOReturn sendNotificationK2U(UInt32 type, UInt32 value);
  virtual IOReturn setControlValue(UInt32 control, UInt32 value);

  // The changes the user client asks for, on the command gate.
  virtual IOReturn setSampleRateU2K(UInt32 rate);
  virtual IOReturn setClockSourceU2K(UInt32 index);

  UInt32 getRecoveryFlags() const override { return recoveryFlags_; }
  IOUSBHostDevice* getUSBDevice() const override { return usbDevice_; }
  // Null outside the device's start and stop.
  USDStatusBlock* getStatusBlock() const override;
  // A USB string (language 0x0409) as UTF-8 into text, which holds capacity
  // bytes; empty when the device has none.
  void copyUSBString(UInt8 index, char* text, UInt32 capacity);
  void copyProductString(char* text, UInt32 capacity);
  // For the output streams and the sample offsets.
  SInt32 getAdjustStartSamples() const override { return adjustStartSamples_; }
  bool isFullSpeedBehindHighSpeedHub() const { return fullSpeedBehindHighSpeedHub_; }
  // Bit 0: a stream reported an error; set by the streams atomically.
  void setStreamError() { __atomic_or_fetch(&errorWord_, 1, __ATOMIC_SEQ_CST); }
  bool raiseStreamError() override {
    return !(__atomic_fetch_or(&errorWord_, 1, __ATOMIC_SEQ_CST) & 1);
  }
  bool hasStreamError() const override {
    return __atomic_load_n(&errorWord_, __ATOMIC_SEQ_CST) & 1;
  }
  void clearStreamError() { __atomic_and_fetch(&errorWord_, ~UInt64{1}, __ATOMIC_SEQ_CST); }

 protected:
  void free() override;

 private:
  static constexpr UInt32 kTimerPeriodMs = 128;

  static void timerFiredAction(OSObject* owner, IOTimerEventSource* sender);
  static void statusChanged(IOService* owner, UInt8 code);
  static IOReturn setPowerStateAction(OSObject* owner, void* state, void*, void*, void*);
  static IOReturn startHardwareAction(OSObject* owner, void*, void*, void*, void*);
  static IOReturn stopHardwareAction(OSObject* owner, void*, void*, void*, void*);

  static IOReturn getBufferAction(OSObject* owner, void* type, void* buffer, void*, void*);
  static IOReturn setControlValueAction(OSObject* owner, void* control, void* value, void*, void*);
  struct NotificationSlot {
    mach_port_t port;
    OSObject* owner;  // not retained: the owner frees its slot before it goes
  };

  IOReturn configureDevice();
  IOReturn startTimer();
  IOReturn startStatusInterrupt();
  OSArray* readClockSourceNames();
  IOReturn vendorRequest(UInt8 requestType, UInt8 request, UInt16 value, UInt16 length, void* data,
                         bool retryOnStall, UInt32* bytesTransferred = nullptr);
  // An engine refresh inside the restart bracket, with notification value 0.
  IOReturn refreshEngine(void (VelmorUSBAudioEngine3::*refresh)());
  VelmorUSBAudioClassRequests classRequests();
  bool isHardwareRunning() const;
  // The restart bracket around a change of a running engine.
  bool beginEngineChange();
  void endEngineChange(bool running);
  // The engine's rate changed inside that bracket.
  IOReturn changeEngineSampleRate(UInt32 rate);
  // Zeroes the status block's start fields, then starts the engine;
  // kIOReturnBusy without a start while the plug-in holds the lock word.
  IOReturn startEngineWithClearedStatus();
  // Streaming runs again: the plug-in ends its mute.
  void sendStreamingRunning();
  bool isAdoptableClockSource(SInt32 index) const;
  bool adoptClockSource(SInt32 index);
  bool sampleFrameClock();
  void publishClockSource();
  void cancelTimer();
  void releaseEngine();
  void undoHardware();
  void undoStart();

  VelmorUSBAudioStatusInterrupt statusInterrupt_;
  // Work loop and power.
  IOWorkLoop* workLoop_ = nullptr;
  bool startingUp_ = false;
  UInt32 currentPowerState_ = kVelmorAudioPowerIdle;
  UInt32 pendingPowerState_ = kVelmorAudioPowerIdle;
  VelmorUSBAudioEngine3* engine_ = nullptr;  // held by its registry attachment
  VelmorUSBAudioFrameClock frameClock_;
  UInt32 errorCheckTicks_ = 0;
  UInt32 statusPollTicks_ = 0;
  volatile UInt64 errorWord_ = 0;
  bool fullSpeedBehindHighSpeedHub_ = false;
  UInt32 recoveryFlags_ = 0;
  SInt32 adjustStartSamples_ = 0;
  OSArray* clockSourceNames_ = nullptr;
  UInt32 clockSourceIndex_ = 0;
  VelmorUSBAudioConfiguration3* configuration_ = nullptr;
  IOUSBHostDevice* usbDevice_ = nullptr;  // the provider or above it; not retained
  IOTimerEventSource* timer_ = nullptr;
  // Shared memory and the hardware start count.
  IOCommandGate* commandGate_ = nullptr;
  IOBufferMemoryDescriptor* statusBlock_ = nullptr;
  IOBufferMemoryDescriptor* inputRing_ = nullptr;
  IOBufferMemoryDescriptor* outputRing_ = nullptr;
  // Changed on the command gate only.
  volatile SInt32 hardwareStartCount_ = 0;
  bool hardwareRunning_ = false;
  // The plug-in was told that streaming stopped and not yet that it runs
  // again: it stays muted until it hears so. On the command gate only.
  bool streamingStoppedSent_ = false;
  // Filled from the front, under portLock_: ports arrive on the callers'
  // threads, notifications go out from the work loop.
  NotificationSlot notificationPorts_[kUSDNotificationPortSlots] = {};
  IOLock* portLock_ = nullptr;
};
