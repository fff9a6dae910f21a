/*
 * One pure virtual callback per kind of news, so an implementer has to define them all, and a
 * protected destructor that keeps observers from being deleted through this interface.
 */
#pragma once
// What an async handler tells its status observers about its device.

#include <string>

class IStatusObserver {
 public:
  virtual void notifyStatusAsioVID(unsigned short vendorId) = 0;
  virtual void notifyStatusAsioPID(unsigned short productId) = 0;
  virtual void notifyStatusAsioDevPath(std::wstring path) = 0;
  virtual void notifyStatusAsioSampleRate(unsigned int rate) = 0;
  virtual void notifyStatusAsioInputChannels(unsigned short count) = 0;
  virtual void notifyStatusAsioOutputChannels(unsigned short count) = 0;
  virtual void notifyStatusAsioAudioActive(bool active) = 0;
  virtual void notifyStatusAsioStackId(unsigned short stackId) = 0;
  virtual void notifyStatusFirmwareVersion(std::string version) = 0;
  virtual void notifyStatusStoreFinished(unsigned int result) = 0;
  virtual void notifyStatusDirtyCleared() = 0;
  virtual void notifyStatusAllData() = 0;
  virtual void notifyStatusPortStatusChangeStart() = 0;
  // Unlike the strings, which arrive by value, the two arrays are bare pointers. Nothing here
  // extends their life, so an observer that needs the contents later has to copy them during the
  // call.
  virtual void notifyStatusPortStatusChanged(unsigned short kind, unsigned short count,
                                             unsigned short* enables, unsigned short* types) = 0;
  virtual void notifyStatusPortStatusChangeEnd() = 0;
  virtual void notifyHdmiInfo(unsigned char* bytes, unsigned int size) = 0;
  virtual void notifyModelIDRequest(unsigned short modelId) = 0;

 protected:
  ~IStatusObserver() = default;
};
