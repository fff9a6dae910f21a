#pragma once
// The host object of one connected device, on the main thread: it joins the
// device's model plug-in and its async handler, keeps a small status cache and
// tells its observers (IInstanceNotification) about everything the device and
// the plug-in report. Commands and data access are the second half below.

#include <AsyncHandler.h>
#include <IFunctionObserver.h>
#include <IMeterObserver.h>
#include <IStatusObserver.h>
#include <ModelLib/IMemAPI.h>
#include <ModelLib/IModelInfo.h>
#include <USBBulk/IUsbBulkDev.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "IInstance.h"
#include "IInstanceNotification.h"
#include "IPrmObserver2.h"
#include "TNotificationContainer.h"

class Instance : public IStatusObserver,
                 public IMeterObserver,
                 public IFunctionObserver,
                 public IPrmObserver2,
                 public IInstance,
                 public TNotificationContainer<IInstanceNotification> {
 public:
  // Holds the model plug-in's reference for its life.
  explicit Instance(IMemAPI* memApi);
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  ~Instance() override;

  // Model information, async handler, observers, port open; on failure no
  // handler is left and the bulk device is released.
  virtual bool initialize();
  // Closes the port and destroys the handler; a second call does nothing.
  virtual bool terminate();
  bool registerNotification(IInstanceNotification* observer) override;
  bool unregisterNotification(IInstanceNotification* observer) override;

  // Parameter access through the model plug-in; false without one.
  virtual bool setPrm(unsigned short id, unsigned short channel, int value);
  virtual bool getPrm(unsigned short id, unsigned short channel, int* value);
  virtual bool getPrmChNum(unsigned short id, unsigned short* count);
  virtual bool getPrmNameStr(unsigned short id, unsigned short channel, std::string& name);
  virtual bool getPrmMinMax(unsigned short id, unsigned short channel, int* minimum, int* maximum);
  virtual bool getPrmDef(unsigned short id, unsigned short channel, int* defaultValue);
  virtual bool getPrmDispStr(unsigned short id, unsigned short channel, int value,
                             std::string& text);
  virtual bool isNeedUpdate(unsigned short id, unsigned short channel);
  virtual bool isPrmValid(unsigned short id, unsigned short channel);
  virtual bool countPrms(unsigned int* count);
  // One element per byte, the byte's value 0 to 255; no terminator.
  virtual bool setStr(unsigned short id, unsigned short channel, std::string text);
  virtual bool getStr(unsigned short id, unsigned short channel, std::string& text);
  // Every get hands a new[] copy to the caller; on failure the outputs stay.
  virtual bool setSceneData(const unsigned char* data, unsigned int size, bool send);
  virtual bool getSceneData(unsigned char** data, unsigned int* size, bool flag);
  virtual bool setMonitorEqData(const unsigned char* data, unsigned int size, bool send);
  virtual bool getMonitorEqData(unsigned char** data, unsigned int* size);
  virtual bool setMicEqData(const unsigned char* data, unsigned int size, bool send);
  virtual bool getMicEqData(unsigned char** data, unsigned int* size);
  virtual bool setPresetVoiceData(const unsigned char* data, unsigned int size, unsigned short slot,
                                  bool send);
  virtual bool getPresetVoiceData(unsigned char** data, unsigned int* size, unsigned short slot);
  virtual bool setGameEffectData(const unsigned char* data, unsigned int size, unsigned short slot,
                                 bool send);
  virtual bool getGameEffectData(unsigned char** data, unsigned int* size, unsigned short slot);
  virtual bool isStringPrm(unsigned short id);
  virtual bool isNumPrm(unsigned short id);
  // The status cache.
  virtual bool isAsioAudioActive() { return audioActive_; }
  virtual unsigned short countAsioInputChannels() { return inputChannels_; }
  virtual unsigned short countAsioOutputChannels() { return outputChannels_; }
  virtual unsigned short getStackId() { return stackId_; }
  virtual std::wstring getAsioDevPath() { return devicePath_; }
  virtual unsigned int getAsioSampleRate() { return sampleRate_; }
  virtual std::string getFirmwareVersion() { return firmwareVersion_; }
  virtual unsigned short getAsioPID() { return productId_; }
  virtual unsigned short getAsioVID() { return vendorId_; }
  // Registers the instance for one parameter once; false when it already is.
  virtual bool startPrmCallback(unsigned short id, unsigned short channel);
  virtual bool stopPrmCallback(unsigned short id, unsigned short channel);
  // Requests to the device; dropped without an async handler.
  virtual void queryStartMeter();
  virtual void queryStopMeter();
  virtual void queryAllPrms();
  virtual void queryPrm(unsigned short id, unsigned short channel);
  virtual void queryPortStatus();
  virtual void queryFirmwareVersion();
  virtual void querySendActiveSense();
  virtual void queryModelIDRequest();
  virtual void queryHDMIInfo();
  virtual void querySaveConfig(unsigned short slot);
  virtual void queryDiscardConfig(unsigned short slot);
  virtual void queryFactoryReset();
  virtual void queryCheckDirty(unsigned short slot);
  virtual void querySceneData();
  virtual bool isAvailable() { return available_; }
  // Sends a parameter without touching the plug-in's memory.
  virtual void sendSetPrm(unsigned short id, unsigned short channel, unsigned int value);
  virtual IMemAPI* mem() { return memApi_; }
  virtual IModelInfo* info() { return modelInfo_; }
  virtual bool sendData(unsigned char* data, unsigned int size);
  virtual void setAvailable(bool available);

  // IMeterObserver, IPrmObserver2, IFunctionObserver.
  void notifyMeterLvlUpdated(unsigned int* levels, unsigned int count) override;
  void notifyMeterDbUpdated(unsigned int* values, unsigned int count) override;
  int prmUpdate(uint16_t id, uint16_t channel, int32_t value, const char* text) override;
  int prmPropertyUpdate(uint16_t id, uint16_t channel, int32_t minimum, int32_t maximum,
                        int32_t defaultValue, bool valid, const char* name) override;
  void notifyPrmUpdate(unsigned short id, unsigned short channel, int value,
                       const char* text) override;
  void notifyPrmPropertyUpdate(unsigned short id, unsigned short channel, int minimum, int maximum,
                               int defaultValue, bool flag, const char* text) override;
  void notifyFunctionSaveConfig(unsigned int result) override;
  void notifyFunctionDiscardConfig(unsigned int result) override;
  void notifyFunctionFactoryReset() override;

  // IStatusObserver.
  void notifyStatusAsioVID(unsigned short vendorId) override;
  void notifyStatusAsioPID(unsigned short productId) override;
  void notifyStatusAsioDevPath(std::wstring path) override;
  void notifyStatusAsioSampleRate(unsigned int rate) override;
  void notifyStatusAsioInputChannels(unsigned short count) override;
  void notifyStatusAsioOutputChannels(unsigned short count) override;
  void notifyStatusAsioAudioActive(bool active) override;
  void notifyStatusAsioStackId(unsigned short stackId) override;
  void notifyStatusFirmwareVersion(std::string version) override;
  void notifyStatusStoreFinished(unsigned int result) override;
  void notifyStatusDirtyCleared() override;
  void notifyStatusAllData() override;
  void notifyStatusPortStatusChangeStart() override;
  void notifyStatusPortStatusChanged(unsigned short kind, unsigned short count,
                                     unsigned short* enables, unsigned short* types) override;
  void notifyStatusPortStatusChangeEnd() override;
  void notifyHdmiInfo(unsigned char* bytes, unsigned int size) override;
  void notifyModelIDRequest(unsigned short modelId) override;

  // The async handler's idle; nothing without one.
  virtual void idle();

  // Stored port state only; observers hear of a changed value.
  void setPortEnable(unsigned short kind, unsigned short port, unsigned short value);
  bool isPrmDirty();
  void clearPrmDirty();
  void setPrmDirty(bool dirty);
  void setPrmSyncEnable(bool enable);
  void setPrmSyncReqID(unsigned short id);
  unsigned short getPrmSyncReqID();
  bool isValid() { return asyncHandler_ != nullptr; }
  void setClearDirtyIfReceiveAllData(bool clear);

  // Set by the manager before initialize.
  void setLibraryIndex(unsigned short index) { libraryIndex_ = index; }
  unsigned short libraryIndex() const { return libraryIndex_; }
  void setModelIndex(unsigned short index) { modelIndex_ = index; }
  unsigned short modelIndex() const { return modelIndex_; }
  // The instance owns the reference until its port opens.
  void setBulkDevice(IUsbBulkDev* device) { bulkDevice_ = device; }

 protected:
  virtual IAsyncHandler* createAsyncHandler();

 private:
  using PortStore = std::map<unsigned short, std::vector<unsigned short>>;

  template <class Call>
  void notify(Call&& call) {
    notifyEach(call);
  }
  void sendRequest(uint16_t command, const void* data = nullptr, uint32_t size = 0);
  void sendPrmRequest(uint16_t command, PRM_INFO prm);
  void releaseBulkDevice();

  unsigned short vendorId_ = 0;
  unsigned short productId_ = 0;
  bool audioActive_ = false;
  unsigned short inputChannels_ = 0;
  unsigned short outputChannels_ = 0;
  unsigned int sampleRate_ = 0;
  unsigned short stackId_ = 0;
  std::wstring devicePath_;
  std::string firmwareVersion_;
  unsigned short libraryIndex_ = 0xFFFF;
  unsigned short modelIndex_ = 0;
  PortStore portEnables_;
  PortStore portTypes_;
  IMemAPI* memApi_;
  IModelInfo* modelInfo_ = nullptr;
  AsyncHandler* asyncHandler_ = nullptr;
  IUsbBulkDev* bulkDevice_ = nullptr;
  bool available_ = false;
  // The device's parameter memory has been applied from its all-data dump.
  bool allDataIn_ = false;
  // A firmware version that came before the dump: told once the dump is in,
  // so no one takes the instance for a synchronised one before.
  std::optional<std::string> heldFirmwareVersion_;
};
