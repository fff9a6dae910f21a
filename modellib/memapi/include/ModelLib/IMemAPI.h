#pragma once
// The model plug-in's parameter memory as the host sees it: parameters by
// (id, channel), chunk files, the instance's dirty mark and per-parameter
// observers. Results are COM-style codes; every block the plug-in hands out
// comes from malloc and is freed by the caller with free().

#include <CrossPlatformCOM.h>
#include <ModelLib/IAsyncHandler.h>
#include <ModelLib/IPrmObserver.h>
#include <ModelProtocol/ProtocolTypes.h>

#include <cstdint>

class IMemAPI : public IUnknown {
 public:
  // Also the plug-in type of both model plug-ins.
  static constexpr V_GUID kInterfaceID = V_GUID::fromString("1F12DB7C-61F4-497B-9FB6-9ADCD452AF92");

  // How SetSceneData reaches the device.
  enum SEND : uint16_t {
    SEND_NONE = 0,            // local only
    SEND_SCENE_AND_STORE = 1  // the scene, then the store command
    // any other value: the scene only
  };

  virtual HRESULT Create() = 0;
  virtual HRESULT GetPrm(uint16_t id, uint16_t channel, int32_t* value, uint16_t index) = 0;
  virtual HRESULT SetPrm(uint16_t id, uint16_t channel, int32_t value, uint16_t index,
                         uint16_t flags, bool send) = 0;
  virtual HRESULT SetAllData(const uint8_t* data, uint32_t size, bool fromDevice) = 0;
  virtual HRESULT SetPrmAllCh(uint16_t id, int32_t value, bool send) = 0;
  virtual HRESULT SetPrmAllBus(uint16_t id, uint16_t channel, int32_t value, bool send) = 0;
  virtual HRESULT SetPrms(const PRM_INFO* list, uint16_t count) = 0;
  virtual HRESULT SetPrmSync(uint16_t id, uint16_t channel, int32_t value, uint16_t index,
                             uint16_t flags) = 0;
  virtual HRESULT GetPrmMinMax(uint16_t id, uint16_t channel, int32_t* minimum,
                               int32_t* maximum) = 0;
  virtual HRESULT GetPrmDef(uint16_t id, uint16_t channel, int32_t* defaultValue) = 0;
  // 0, or 1 for an unknown id or before Create.
  virtual HRESULT GetPrmChNum(uint16_t id, uint16_t& count) = 0;
  virtual HRESULT GetPrmNameStr(uint16_t id, uint16_t channel, char* buffer, uint16_t size) = 0;
  virtual HRESULT GetPrmType(uint16_t id, int32_t* type) = 0;
  virtual HRESULT IsNeedUpdate(uint16_t id, uint16_t channel) = 0;
  virtual HRESULT IsPrmValid(uint16_t id, uint16_t channel) = 0;
  // 854, in the host's 32-bit count.
  virtual HRESULT CountPrms(uint32_t* count) = 0;
  virtual HRESULT GetStringFromValue(uint16_t id, uint16_t channel, int32_t value, char* buffer,
                                     uint16_t size) = 0;
  virtual HRESULT GetValueFromString(uint16_t id, uint16_t channel, const char* text,
                                     int32_t* value) = 0;
  virtual HRESULT GetSceneData(uint8_t** data, uint32_t* size, bool dropMasterVolume) = 0;
  virtual HRESULT SetSceneData(const uint8_t* data, uint32_t size, SEND mode) = 0;
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT setDirty(bool dirty) = 0;
  virtual HRESULT ClearDirty() = 0;
  // No duplicate or range check; E_POINTER for a null observer.
  virtual HRESULT RegisterObserver(uint16_t id, uint16_t channel, IPrmObserver* observer) = 0;
  virtual HRESULT UnregisterObserver(uint16_t id, uint16_t channel, IPrmObserver* observer) = 0;
  virtual HRESULT IsRegisteredObserver(uint16_t id, uint16_t channel, IPrmObserver* observer) = 0;
  virtual HRESULT SetAsyncHandler(IAsyncHandler* handler) = 0;
  virtual HRESULT GetAsyncHandler(IAsyncHandler*& handler) = 0;
  virtual HRESULT GetMonitorEqData(uint8_t** data, uint32_t* size) = 0;
  virtual HRESULT SetMonitorEqData(const uint8_t* data, uint32_t size, bool send) = 0;
  virtual HRESULT GetMicEqData(uint8_t** data, uint32_t* size) = 0;
  virtual HRESULT SetMicEqData(const uint8_t* data, uint32_t size, bool send) = 0;
  // slot 0 or 1; the getter also takes 0xFFFF for both.
  virtual HRESULT GetPresetVoiceData(uint8_t** data, uint32_t* size, uint16_t slot) = 0;
  virtual HRESULT SetPresetVoiceData(const uint8_t* data, uint32_t size, uint16_t slot,
                                     bool send) = 0;
  // slot 0, 1 or 2; the getter also takes 0xFFFF for all three.
  virtual HRESULT GetGameEffectData(uint8_t** data, uint32_t* size, uint16_t slot) = 0;
  virtual HRESULT SetGameEffectData(const uint8_t* data, uint32_t size, uint16_t slot,
                                    bool send) = 0;
  virtual ~IMemAPI() = default;
};
