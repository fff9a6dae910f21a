#pragma once
// The host's per-device command sender. The model plug-in calls only
// sendCommand, which turns a command code and its data into device bytes; the
// other operations serve the host. Neither counted nor deleted by the plug-in.

#include <cstdint>

class IUsbBulkDev;
class IMeterObserver;
class IStatusObserver;

class IAsyncHandler {
 public:
  virtual bool openPort(IUsbBulkDev* device) = 0;
  virtual bool closePort() = 0;
  virtual bool registerMeterObserver(IMeterObserver* observer) = 0;
  virtual bool registerStatusObserver(IStatusObserver* observer) = 0;
  virtual bool unregisterMeterObserver(IMeterObserver* observer) = 0;
  virtual bool unregisterStatusObserver(IStatusObserver* observer) = 0;
  // command is a COMMAND_ID; data and size mean what that command carries.
  virtual bool sendCommand(uint16_t command, const void* data, uint32_t size) = 0;
  virtual bool sendData(unsigned char* data, unsigned int size) = 0;

 protected:
  ~IAsyncHandler() = default;
};
