#pragma once
// The protocol engine of one device, on the main thread: opens the device's
// first usable port, turns device information into status calls, joins the
// received bytes into messages, decodes and dispatches them, and sends the
// model plug-in's commands. An all-data dump it asked for that does not come
// in whole is asked for again, a few times, before the device is given up as
// unsynchronised.

#include <IBulkDevNotification.h>
#include <IBulkLibProcess.h>
#include <IBulkPortNotification.h>
#include <ModelLib/IAsyncHandler.h>
#include <ModelLib/IMemAPI.h>
#include <ModelProtocol/IModelProtocol.h>
#include <TNotificationContainer.h>
#include <USBBulk/IUsbBulkDev.h>
#include <USBBulk/IUsbBulkPort.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "IFunctionObserver.h"
#include "IMeterObserver.h"
#include "IStatusObserver.h"

class QTimer;

class AsyncHandler : public IBulkDevNotification,
                     public IBulkPortNotification,
                     public IAsyncHandler,
                     public TNotificationContainer<IMeterObserver>,
                     public TNotificationContainer<IStatusObserver>,
                     public TNotificationContainer<IFunctionObserver> {
 public:
  // An unfinished message longer than this is dropped, and the scan waits
  // for the next F0: far above the largest bulk dump, so only a device that
  // sends no F7 reaches it.
  static constexpr uint32_t kMaxPendingMessage = 1u << 20;

  // An all-data dump that is refused, or not in within the wait, is asked for
  // again this many times; the waits run on the platform clock, all of them
  // well inside the application's wait for a synchronised device.
  static constexpr int kAllDataRetries = 3;
  static constexpr int kAllDataWaitMs = 500;

  explicit AsyncHandler(IMemAPI* memApi);
  AsyncHandler(const AsyncHandler&) = delete;
  AsyncHandler& operator=(const AsyncHandler&) = delete;
  // The owner closes the port first.
  ~AsyncHandler() override;

  // Sends the device information to the status observers.
  void notifyBulkDevParameterChanged() override;
  void notifyBulkPortEvent(const unsigned char* data, int length) override;

  // The device's reference passes to the device bridge only when a port
  // opens; otherwise it stays with the caller.
  bool openPort(IUsbBulkDev* device) override;
  bool closePort() override;
  bool registerMeterObserver(IMeterObserver* observer) override;
  bool unregisterMeterObserver(IMeterObserver* observer) override;
  bool registerStatusObserver(IStatusObserver* observer) override;
  bool unregisterStatusObserver(IStatusObserver* observer) override;
  virtual bool registerFunctionObserver(IFunctionObserver* observer);
  virtual bool unregisterFunctionObserver(IFunctionObserver* observer);
  bool sendCommand(uint16_t command, const void* data, uint32_t size) override;
  bool sendData(unsigned char* data, unsigned int size) override;
  // The device bridge's idle, then the port bridge's.
  virtual void idle();

  void setPrmSyncEnable(bool enable) { prmSync_ = enable; }
  void setPrmSyncReqID(unsigned short id) { requestId_ = id; }
  unsigned short getPrmSyncReqID() const { return requestId_; }
  void setClearDirtyIfReceiveAllData(bool clear) { clearDirtyOnAllData_ = clear; }
  // The bytes of an unfinished message kept for the next delivery.
  const std::vector<uint8_t>& pendingBytes() const { return buffer_; }

 protected:
  virtual IBulkLibProcess* createBulkDevProcess(IUsbBulkDev* device, IBulkDevNotification* target);
  virtual IBulkLibProcess* createBulkPortProcess(IUsbBulkPort* port, IBulkPortNotification* target);

 private:
  // Splits and dispatches bytes[0, total); where the unconsumed rest begins.
  uint32_t consume(const uint8_t* bytes, uint32_t total);
  // Reads one whole message and dispatches what it carries.
  void take(const uint8_t* message, uint32_t length);
  void dispatch(CommandData& record);
  bool send(uint16_t command, const void* data, uint32_t size);
  // Applies an all-data dump; only a dump that is in is reported.
  void takeAllData(const CommandData& record);
  // Asks for the dump again while retries remain.
  void retryAllData();
  // The port status reply as one change: each list's states as the enables
  // and its types as the types of its kind (inputs, playback, mix buses,
  // outputs).
  void notifyPortStatus(const CommandData& record);
  template <class T, class Call>
  void notify(Call&& call) {
    TNotificationContainer<T>::notifyEach(call);
  }

  IBulkLibProcess* deviceBridge_ = nullptr;
  IBulkLibProcess* portBridge_ = nullptr;
  IModelProtocol* protocol_ = nullptr;
  IMemAPI* memApi_;
  std::vector<uint8_t> buffer_;
  IUsbBulkDev* device_ = nullptr;
  IUsbBulkPort* port_ = nullptr;
  bool prmSync_ = false;
  unsigned short requestId_ = 0;
  bool clearDirtyOnAllData_ = true;
  int allDataRetries_ = 0;
  bool allDataRetried_ = false;
  // The parameters asked for while the dump was awaited: their answers came
  // before a dump asked for again and were overwritten by it, so they are
  // asked for again once it is in.
  std::vector<PRM_INFO> askedWhileAwaited_;
  // Runs while an asked-for dump is not in.
  std::unique_ptr<QTimer> allDataWait_;
  // Always OUTPUT_SYNC: every command goes out on the calling thread.
  const uint32_t transmitMode_ = OUTPUT_SYNC;
};
