#pragma once
// IMemAPI over one parameter memory engine, aggregating the model description
// (IModelInfo) and the device codec (IModelProtocol). Changes that must reach
// the mixer go to the host's IAsyncHandler as command codes; observers hear of
// every change on the writer's thread, under the object's recursive lock.

#include <ModelLib/CsmdApi.h>
#include <ModelLib/IMemAPI.h>
#include <ModelLib/ModelInfo.h>
#include <ModelProtocol/ModelProtocol.h>
#include <TCOMPtr.h>
#include <TComObject.h>

#include <atomic>
#include <memory>

#include "ChunkKind.h"
#include "MyLock.h"
#include "PrmObserverTable.h"

class MemAPI final : public TComObject<MemAPI, IMemAPI> {
 public:
  // The exported class identifier; no code reads it.
  __attribute__((visibility("default"))) static const V_GUID guid;
  static const uint16_t kModelNo;

  MemAPI();

  HRESULT Create() override;
  HRESULT GetPrm(uint16_t id, uint16_t channel, int32_t* value, uint16_t index) override;
  HRESULT SetPrm(uint16_t id, uint16_t channel, int32_t value, uint16_t index, uint16_t flags,
                 bool send) override;
  HRESULT SetAllData(const uint8_t* data, uint32_t size, bool fromDevice) override;
  HRESULT SetPrmAllCh(uint16_t id, int32_t value, bool send) override;
  HRESULT SetPrmAllBus(uint16_t id, uint16_t channel, int32_t value, bool send) override;
  HRESULT SetPrms(const PRM_INFO* list, uint16_t count) override;
  HRESULT SetPrmSync(uint16_t id, uint16_t channel, int32_t value, uint16_t index,
                     uint16_t flags) override;
  HRESULT GetPrmMinMax(uint16_t id, uint16_t channel, int32_t* minimum, int32_t* maximum) override;
  HRESULT GetPrmDef(uint16_t id, uint16_t channel, int32_t* defaultValue) override;
  HRESULT GetPrmChNum(uint16_t id, uint16_t& count) override;
  HRESULT GetPrmNameStr(uint16_t id, uint16_t channel, char* buffer, uint16_t size) override;
  HRESULT GetPrmType(uint16_t id, int32_t* type) override;
  HRESULT IsNeedUpdate(uint16_t id, uint16_t channel) override;
  HRESULT IsPrmValid(uint16_t id, uint16_t channel) override;
  HRESULT CountPrms(uint32_t* count) override;
  HRESULT GetStringFromValue(uint16_t id, uint16_t channel, int32_t value, char* buffer,
                             uint16_t size) override;
  HRESULT GetValueFromString(uint16_t id, uint16_t channel, const char* text,
                             int32_t* value) override;
  HRESULT GetSceneData(uint8_t** data, uint32_t* size, bool dropMasterVolume) override;
  HRESULT SetSceneData(const uint8_t* data, uint32_t size, SEND mode) override;
  HRESULT IsDirty() override;
  HRESULT setDirty(bool dirty) override;
  HRESULT ClearDirty() override;
  HRESULT RegisterObserver(uint16_t id, uint16_t channel, IPrmObserver* observer) override;
  HRESULT UnregisterObserver(uint16_t id, uint16_t channel, IPrmObserver* observer) override;
  HRESULT IsRegisteredObserver(uint16_t id, uint16_t channel, IPrmObserver* observer) override;
  HRESULT SetAsyncHandler(IAsyncHandler* handler) override;
  HRESULT GetAsyncHandler(IAsyncHandler*& handler) override;
  HRESULT GetMonitorEqData(uint8_t** data, uint32_t* size) override;
  HRESULT SetMonitorEqData(const uint8_t* data, uint32_t size, bool send) override;
  HRESULT GetMicEqData(uint8_t** data, uint32_t* size) override;
  HRESULT SetMicEqData(const uint8_t* data, uint32_t size, bool send) override;
  HRESULT GetPresetVoiceData(uint8_t** data, uint32_t* size, uint16_t slot) override;
  HRESULT SetPresetVoiceData(const uint8_t* data, uint32_t size, uint16_t slot, bool send) override;
  HRESULT GetGameEffectData(uint8_t** data, uint32_t* size, uint16_t slot) override;
  HRESULT SetGameEffectData(const uint8_t* data, uint32_t size, uint16_t slot, bool send) override;

  // Model hooks: the per-model answers the operations ask for.
  bool checkSetPrm(uint16_t id, uint16_t channel, int32_t value, bool send);
  void setPrmSub(uint16_t id, uint16_t channel, int32_t value, uint16_t index, uint16_t flags,
                 bool send);
  bool checkSetPrmAllCh(uint16_t id, int32_t value, bool send);
  bool checkSetPrmAllBus(uint16_t id, uint16_t channel, int32_t value, bool send);
  bool isScenePrm(uint16_t id);
  bool isPanPrm(uint16_t id);
  bool isMasterVolPrm(uint16_t id);

  HRESULT AggrQueryInterface(CFUUIDRef uuid, LPVOID* ppv);
  void Destroy();

 private:
  ~MemAPI() override = default;

  // Whether (id, channel, index) names storage; channel 0xFFFF names every
  // channel of a structure item. Checked before anything is sent.
  const T_SMD_ITEM* addressedItem(uint16_t id, uint16_t channel, uint16_t index) const;
  void sendCommand(uint16_t command, const void* data, uint32_t size);
  void sendPrm(uint16_t id, uint16_t channel, uint16_t index, int32_t value, uint16_t flags);
  // Notifies every (id, channel) that task 4 has not yet seen change; answers
  // whether there was any.
  bool checkDirtyFlag();
  void notifyPrm(uint16_t id, uint16_t channel);
  // GetStringFromValue under a lock already held.
  HRESULT valueText(uint16_t id, uint16_t channel, int32_t value, char* buffer, uint16_t size);
  HRESULT getChunk(const ChunkKind& kind, const T_FILE_ITEM* list, uint16_t channel, uint8_t** data,
                   uint32_t* size);
  // store: follow the sent file with the store command.
  HRESULT setChunk(const ChunkKind& kind, const uint8_t* data, uint32_t size, uint16_t slot,
                   bool send, bool store);

  std::unique_ptr<uint8_t[]> image_;
  std::unique_ptr<CsmdApi> engine_;
  std::atomic<IAsyncHandler*> handler_{nullptr};
  TCOMPtr<ModelInfo> modelInfo_;
  TCOMPtr<ModelProtocol> protocol_;
  PrmObserverTable observers_;
  // Made with the object rather than by Create, so no operation races Create
  // for the lock itself.
  MyLock lock_;
  std::atomic<bool> dirty_{false};
};
