/*
 * Callbacks through which an instance reports device and plug-in events to its registered
 * observers. Simple status values such as the sample rate are told when they change, while meter
 * levels and parameter updates are passed on as they come. Port changes from a device report come
 * between a start and an end call.
 */
#pragma once
// What a device instance tells its observers. Port kinds: 0 input ports,
// 1 playback ports, 2 mix buses, 3 output ports.

#include <string>

class IInstance;

class IInstanceNotification {
 public:
  virtual void notifyInstanceChangedAsioAudioActive(bool active, IInstance* instance) = 0;
  // Comes only after the all-data call, even when the device sent its version earlier.
  virtual void notifyInstanceFirmversion(std::string version, IInstance* instance) = 0;
  virtual void notifyInstanceAllData() = 0;
  virtual void notifyInstanceFinishedStore(unsigned int result, IInstance* instance) = 0;
  virtual void notifyInstanceChangedAsioSamplerate(unsigned int rate, IInstance* instance) = 0;
  virtual void notifyInstanceChangedAsioInputChannels(unsigned short count,
                                                      IInstance* instance) = 0;
  virtual void notifyInstanceChangedAsioOutputChannels(unsigned short count,
                                                       IInstance* instance) = 0;
  // A null text from the plug-in arrives here as an empty string.
  virtual void notifyInstancePrmUpdate(unsigned short id, unsigned short channel, int value,
                                       std::string text, IInstance* instance) = 0;
  virtual void notifyInstancePrmPropertyUpdate(unsigned short id, unsigned short channel,
                                               int minimum, int maximum, int defaultValue,
                                               bool flag, std::string text,
                                               IInstance* instance) = 0;
  // The arrays live only during the call.
  virtual void notifyInstanceMeterLvlUpdate(unsigned int* levels, unsigned int count,
                                            IInstance* instance) = 0;
  virtual void notifyInstanceMeterDbUpdate(unsigned int* values, unsigned int count,
                                           IInstance* instance) = 0;
  // This call names no instance, so an observer registered with several cannot tell the sender
  // from it.
  virtual void notifyFunctionSaveConfig(unsigned int result) = 0;
  virtual void notifyFunctionDiscardConfig(unsigned int result) = 0;
  virtual void notifyFunctionFactoryReset() = 0;
  // The bytes are the reporter's own buffer, so copy what must outlast the call.
  virtual void notifyHdmiInfo(unsigned char* bytes, unsigned int size) = 0;
  virtual void notifyModelIDRequest(unsigned short modelId) = 0;
  virtual void notifyInstanceWillTerminate(IInstance* instance) = 0;
  virtual void notifyInstancePortStatusChangeStart() = 0;
  // Can also come outside the start and end pair, when the host itself sets a port's stored state.
  virtual void notifyInstancePortEnableChanged(unsigned short kind, unsigned short port,
                                               unsigned short value) = 0;
  virtual void notifyInstancePortTypeChanged(unsigned short kind, unsigned short port,
                                             unsigned short value) = 0;
  virtual void notifyInstancePortStatusChangeEnd() = 0;
  // Sent only when the state flips, not for each firmware version report.
  virtual void notifyInstanceChangedAvailable(bool available, IInstance* instance) = 0;
  virtual void notifyStatusDirtyCleared() = 0;

 protected:
  // Protected and not virtual: observers are not deleted through this interface.
  ~IInstanceNotification() = default;
};
