#pragma once
// The one object through which the application reaches one connected
// device: it owns the device's specification containers and its parameter,
// meter, status and function value controllers, hears the instance's
// notifications and routes each to the controller holding the values, and
// forwards queries and commands to the instance. Without an instance (none
// given, or it reported its end) every forward does nothing. The owner calls
// terminate before destroying it; the application makes it part of a Qt
// object, which then parents the values.

#include <DeviceKeys.h>
#include <IInstanceNotification.h>
#include <IValue.h>
#include <Instance.h>
#include <ModelLib/IMemAPI.h>
#include <ModelLib/IModelInfo.h>
#include <NumSpecContainer.h>
#include <StrSpecContainer.h>

#include <memory>
#include <string>
#include <vector>

class PrmValueController;
class MeterValueController;
class StatusValueController;
class FunctionValueController;

class Hardware : public IInstanceNotification {
 public:
  explicit Hardware(Instance* instance);
  Hardware(const Hardware&) = delete;
  Hardware& operator=(const Hardware&) = delete;
  // Whatever terminate did not release goes with the facade; an owner that
  // skips terminate must list its Qt base first, so the values are not
  // deleted by their Qt parent before their controllers.
  virtual ~Hardware();

  void notifyInstanceChangedAsioAudioActive(bool active, IInstance* instance) override;
  void notifyInstanceFirmversion(std::string version, IInstance* instance) override;
  void notifyInstanceAllData() override;
  void notifyInstanceFinishedStore(unsigned int result, IInstance* instance) override;
  void notifyInstanceChangedAsioSamplerate(unsigned int rate, IInstance* instance) override;
  void notifyInstanceChangedAsioInputChannels(unsigned short count, IInstance* instance) override;
  void notifyInstanceChangedAsioOutputChannels(unsigned short count, IInstance* instance) override;
  void notifyInstancePrmUpdate(unsigned short id, unsigned short channel, int value,
                               std::string text, IInstance* instance) override;
  void notifyInstancePrmPropertyUpdate(unsigned short id, unsigned short channel, int minimum,
                                       int maximum, int defaultValue, bool flag, std::string text,
                                       IInstance* instance) override;
  void notifyInstanceMeterLvlUpdate(unsigned int* levels, unsigned int count,
                                    IInstance* instance) override;
  void notifyInstanceMeterDbUpdate(unsigned int* values, unsigned int count,
                                   IInstance* instance) override;
  void notifyFunctionSaveConfig(unsigned int result) override;
  void notifyFunctionDiscardConfig(unsigned int result) override;
  void notifyFunctionFactoryReset() override;
  void notifyHdmiInfo(unsigned char* bytes, unsigned int size) override;
  void notifyModelIDRequest(unsigned short modelId) override;
  void notifyInstanceWillTerminate(IInstance* instance) override;
  void notifyInstancePortStatusChangeStart() override;
  void notifyInstancePortEnableChanged(unsigned short kind, unsigned short port,
                                       unsigned short value) override;
  void notifyInstancePortTypeChanged(unsigned short kind, unsigned short port,
                                     unsigned short value) override;
  void notifyInstancePortStatusChangeEnd() override;
  void notifyInstanceChangedAvailable(bool available, IInstance* instance) override;
  void notifyStatusDirtyCleared() override;

  // Registers with the instance, builds the containers and controllers in
  // order and pushes the instance's current state; false at the first
  // failure, and what was made stays until terminate.
  virtual bool initialize();
  // Deletes the controllers and containers; the instance's unregister
  // result, false without instance.
  virtual bool terminate();
  // Asks the device for its whole state.
  void initialSyncProcedure();

  static const char* getMiddleWareVersion();

  // Value access; null or 0 without the controller.
  Velmor::IValue* getIValue(ePRM_INDEX index, int channel);
  Velmor::IValue* getIValue(ePRM_INDEX index, int bus, int channel);
  Velmor::IValue* getIValue(eMETER_INDEX index, int channel, bool peak);
  Velmor::IValue* getIValue(eSTATUS_INDEX index, int sub);
  Velmor::IValue* getIValue(eFUNCTION_INDEX index, int sub);
  // Parameters, then meters, then status items; function values are not found this way.
  Velmor::IValue* getIValueByTag(int tag);
  int countValues();

  bool getPrmIdChByTag(unsigned short& id, unsigned short& channel, int tag);
  bool getPrmIdxByTag(ePRM_INDEX& index, unsigned short& bus, unsigned short& channel, int tag);
  int getPrmBusCount(ePRM_INDEX index);
  int getPrmChCount(ePRM_INDEX index, int bus);
  bool getPrmDispStrList(std::vector<std::string>& list, ePRM_INDEX index);
  bool isPrmValid(ePRM_INDEX index, int channel);
  bool isPrmValid(ePRM_INDEX index, int bus, int channel);
  int getMeterChCount(eMETER_INDEX index);
  int getMeterTypeCount(eMETER_INDEX index, int channel);
  bool getNumSpec(unsigned short& value, eNUMSPEC_INDEX index, int sub);
  int countNumSpec(eNUMSPEC_INDEX index);
  bool getStrSpec(const char*& value, eSTRSPEC_INDEX index, int sub);
  int countStrSpec(eSTRSPEC_INDEX index);

  // Requests to the device.
  void queryAllParameterUpdate();
  void queryParameterUpdate(ePRM_INDEX index, int channel);
  void queryParameterUpdate(ePRM_INDEX index, int bus, int channel);
  void queryParameterAllBusChUpdate(ePRM_INDEX index);
  // The five dirty-flag parameters, each asked for separately.
  void queryDirtyFlag();
  // The live settings that no dump list carries (strm_out_mute, strm_mode).
  void queryUndumpedItems();
  void queryPortStatus();
  void queryFirmwareVersion();
  void queryModelIDRequest();
  void queryStartMeter();
  void queryStopMeter();
  void querySendActiveSense();
  void queryHDMIInfo();
  void querySaveConfig(int slot);
  void queryDiscardConfig(int slot);
  void queryFactoryReset();
  void queryCheckDirty(int slot);
  void queryUsageStatus();

  // The instance's state.
  void setPrmSyncEnable(bool enable);
  void setPrmSyncReqID(unsigned short id);
  unsigned short getPrmSyncReqID();
  void setClearDirtyIfReceiveAllData(bool clear);
  bool isPrmDirty();
  void clearPrmDirty();
  void setPrmDirty(bool dirty);
  bool isAsioAudioActive();
  unsigned short countAsioInputChannels();
  unsigned short countAsioOutputChannels();
  unsigned short getStackId();
  bool isAvailable();
  unsigned short getProductId();
  // Null without instance.
  virtual IMemAPI* mem();
  virtual IModelInfo* info();
  bool isValid();
  bool getBulkLibType(unsigned short& type);
  bool getModelIndex(unsigned short& index);
  bool updatePrmSyncEnable();
  bool registerToRealHardware();
  bool unregisterFromRealHardware();
  // Null once the instance reported its end.
  Instance* instance() const { return instance_; }

  // Chunk data of the model plug-in; the getters hand out new[] copies.
  bool setSceneData(const unsigned char* data, unsigned int size, bool send);
  bool getSceneData(unsigned char** data, unsigned int* size, bool flag);
  bool setMonitorEqData(const unsigned char* data, unsigned int size, bool send);
  bool getMonitorEqData(unsigned char** data, unsigned int* size);
  bool setMicEqData(const unsigned char* data, unsigned int size, bool send);
  bool getMicEqData(unsigned char** data, unsigned int* size);
  bool setPresetVoiceData(const unsigned char* data, unsigned int size, unsigned short slot,
                          bool send);
  bool getPresetVoiceData(unsigned char** data, unsigned int* size, unsigned short slot);
  bool setGameEffectData(const unsigned char* data, unsigned int size, unsigned short slot,
                         bool send);
  bool getGameEffectData(unsigned char** data, unsigned int* size, unsigned short slot);

  void setInputPortEnable(int port, bool enable);
  void setPlaybackPortEnable(int port, bool enable);
  void setOutputPortEnable(int port, bool enable);
  void allPortEnable();

 private:
  // The parameter id of (index, bus, channel); false without mapping.
  bool mapPrm(unsigned short& id, unsigned short& channel, ePRM_INDEX index, int bus,
              int keyChannel);

  Instance* instance_;
  std::unique_ptr<NumSpecContainer> numSpecs_;
  std::unique_ptr<StrSpecContainer> strSpecs_;
  std::unique_ptr<PrmValueController> prmController_;
  std::unique_ptr<MeterValueController> meterController_;
  std::unique_ptr<StatusValueController> statusController_;
  std::unique_ptr<FunctionValueController> functionController_;
};
