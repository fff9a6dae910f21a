#pragma once
// The engine's facade: builds and owns the engine classes and forwards every
// operation. The engine has no threads and no lock of its own; its owner
// serialises every call.

#include <ModelLib/CsmdCore.h>
#include <ModelLib/CsmdExModel.h>
#include <ModelLib/CsmdFile.h>

class CsmdApi {
 public:
  // Runs InitMixer on the work image, which must hold imageSize bytes.
  CsmdApi(const T_SMD_DATASET& dataSet, uint8_t* image, uint32_t imageSize, uint16_t modelNumber);
  CsmdApi(const CsmdApi&) = delete;
  CsmdApi& operator=(const CsmdApi&) = delete;

  // The descriptor of a uid in this engine's data set; null when there is none.
  const T_SMD_ITEM* Item(uint32_t uid) const { return core_.Model().Item(uid); }
  // Whether (uid, channel, index) names an element, so a bad address can be refused
  // before anything is sent; channel SMD_ALL_CHANNELS passes on structure items.
  // SMD_OK, SMD_ERR_STORAGE for a uid without an item, SMD_ERR for the channel or index.
  int32_t CheckAddress(uint32_t uid, uint16_t channel, uint16_t index) {
    return core_.Model().CheckAddress(uid, channel, index);
  }

  int32_t SetItemData(uint16_t flags, uint16_t taskFlags, uint16_t index, int32_t* value,
                      const T_SMD_ITEM* item, uint16_t channel) {
    return core_.SetItemData(flags, taskFlags, index, value, item, channel);
  }
  int32_t GetItemData(uint16_t what, uint16_t index, int32_t* value, const T_SMD_ITEM* item,
                      uint16_t channel) {
    return core_.GetItemData(what, index, value, item, channel);
  }
  int32_t SetItemDataForFile(uint16_t flags, uint16_t taskFlags, uint16_t index, int32_t* value,
                             const T_SMD_ITEM* item, uint16_t channel, uint32_t excluded,
                             uint32_t* tasks, uint32_t* details) {
    return core_.SetItemDataForFile(flags, taskFlags, index, value, item, channel, excluded, tasks,
                                    details);
  }
  int32_t GetItemDataForFile(uint16_t what, uint16_t index, int32_t* value, const T_SMD_ITEM* item,
                             uint16_t channel) {
    return core_.GetItemDataForFile(what, index, value, item, channel);
  }
  int32_t GetValue(const T_SMD_ITEM* item, uint16_t channel, int32_t* value) {
    return core_.GetValue(item, channel, value);
  }
  int32_t GetLimits(const T_SMD_ITEM* item, int32_t* minimum, int32_t* maximum) const {
    return core_.GetLimits(item, minimum, maximum);
  }
  int32_t SetItemCollectedData(uint16_t taskFlags, const T_SMD_PRMINFO* list, uint32_t excluded) {
    return core_.SetItemCollectedData(taskFlags, list, excluded);
  }
  int32_t GetChNum(const T_SMD_ITEM* item, uint16_t* count) { return core_.GetChNum(item, count); }
  int32_t GetNameStr(const T_SMD_ITEM* item, const char** name) {
    return core_.GetNameStr(item, name);
  }
  int32_t GetDetailFlg(uint32_t task, uint32_t* bits) { return core_.GetDetailFlg(task, bits); }
  int32_t GetDirtyFlg(uint32_t task, uint16_t channel, const T_SMD_ITEM* item) {
    return core_.GetDirtyFlg(task, channel, item);
  }
  // The observer scan's walk: GetDirtyFlg of every channel of every item whose
  // detail mask meets details, changed(uid, channel) for each that answers 1.
  template <class Changed>
  bool TakeDirtyItems(uint32_t task, uint32_t details, Changed changed) {
    return core_.Model().TakeDirtyItems(task, details, changed);
  }
  int32_t SetValidFlg(uint16_t channel, const T_SMD_ITEM* item, bool on) {
    return core_.SetValidFlg(channel, item, on);
  }
  int32_t GetValidFlg(uint16_t channel, const T_SMD_ITEM* item) {
    return core_.GetValidFlg(channel, item);
  }
  int32_t GetChChgAsgn(uint32_t task, uint8_t* bitmap, const T_SMD_ITEM* item, uint16_t strId) {
    return core_.GetChChgAsgn(task, bitmap, item, strId);
  }
  void EntryKeyInf(uint32_t key) { core_.Model().Platform().EntryKeyInf(key); }
  int32_t RegistModelCallbackFunc(T_SMD_MODEL_CALLBACK callback) {
    return core_.Model().RegistModelCallbackFunc(callback);
  }
  // Copies this engine's whole work image into the other's.
  void CopySmdApi(CsmdApi& other);
  static constexpr int32_t GetVersion() { return SMD_CHUNK_VERSION; }

  void InitMixer() { exModel_.InitMixer(); }
  int32_t GetBlockData(uint32_t id, uint32_t size, uint8_t* buffer, uint16_t slot) {
    return exModel_.GetBlockData(id, size, buffer, slot);
  }
  int32_t SyncBackupBlockData(uint32_t mask, uint8_t direction) {
    return exModel_.SyncBackupBlockData(mask, direction);
  }
  int32_t CheckUpdateBlockData(uint32_t mask) { return exModel_.CheckUpdateBlockData(mask); }

  int32_t GetCnvFileDataSize(uint32_t* size, int32_t version, const T_FILE_ITEM* list,
                             uint16_t channel) {
    return file_.GetCnvFileDataSize(size, version, list, channel);
  }
  // capacity: the bytes buffer holds; a file that does not fit is not written.
  int32_t GetCnvFileData(uint8_t* buffer, uint32_t capacity, const char* listName,
                         int32_t parameter, int32_t version, const T_FILE_ITEM* list,
                         uint16_t channel) {
    return file_.GetCnvFileData(buffer, capacity, listName, parameter, version, list, channel);
  }
  int32_t RecallFileData(const uint8_t* data, uint32_t size, const char* listName,
                         uint16_t taskFlags, uint16_t channel, uint32_t excluded,
                         uint32_t migrationMask) {
    return file_.RecallFileData(data, size, listName, taskFlags, channel, excluded, migrationMask);
  }
  int32_t CheckFileData(const uint8_t* data, uint32_t size, const char* listName,
                        uint16_t channel) {
    return file_.CheckFileData(data, size, listName, channel);
  }

 private:
  CsmdCore core_;
  CsmdExModel exModel_;
  CsmdFile file_;
};
