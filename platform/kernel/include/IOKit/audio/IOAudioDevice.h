#pragma once
// An audio device: its names and transport shown to clients, its work loop
// and command gate, its engines, and the power states the family moves it
// through (performPowerStateChange runs on the command gate).

#include <IOKit/IOCommandGate.h>
#include <IOKit/IOService.h>
#include <IOKit/IOWorkLoop.h>
#include <IOKit/audio/IOAudioTypes.h>
#include <libkern/c++/OSArray.h>

class IOAudioEngine;

class IOAudioDevice : public IOService {
  OSDeclareDefaultStructors(IOAudioDevice)

 public:
  bool init(OSDictionary* properties) override;
  using IOService::init;
  // Makes the work loop and command gate, runs initHardware and, below a
  // provider, takes the system's power changes as its power states.
  bool start(IOService* provider) override;
  // Leaves the power tree, stops and drops every engine.
  void stop(IOService* provider) override;
  IOWorkLoop* getWorkLoop() const override { return workLoop; }
  IOCommandGate* getCommandGate() const { return commandGate; }

  virtual bool initHardware(IOService* provider);
  virtual IOReturn performPowerStateChange(IOAudioDevicePowerState oldPowerState,
                                           IOAudioDevicePowerState newPowerState,
                                           UInt32* microsecondsUntilComplete);
  // The family's power entry: moves to the state (0 sleep, 1 idle, 2 active);
  // the current state is no change.
  IOReturn setPowerState(unsigned long powerStateOrdinal, IOService* device) override;
  IOAudioDevicePowerState getPowerState() const { return powerState_; }

  void setDeviceName(const char* name);
  void setDeviceShortName(const char* shortName);
  void setManufacturerName(const char* manufacturerName);
  void setDeviceTransportType(UInt32 transportType);
  void setConfigurationApplicationBundle(const char* bundleID);

  // Attaches and starts the engine and keeps it in the engine list; 0 on success.
  virtual IOReturn activateAudioEngine(IOAudioEngine* engine);
  // Stops, detaches and drops every engine, the last first.
  virtual void deactivateAllAudioEngines();

 protected:
  void free() override;

  IOWorkLoop* workLoop = nullptr;
  IOCommandGate* commandGate = nullptr;
  OSArray* audioEngines = nullptr;

 private:
  IOAudioDevicePowerState powerState_ = kIOAudioDeviceActive;
};
