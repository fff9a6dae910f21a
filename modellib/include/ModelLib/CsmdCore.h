#pragma once
// Item reads and writes with range checks, clamping and relative changes, and
// the flag operations that follow a change. Every failure is a result code;
// an index, channel or element out of range never reaches the image.

#include <ModelLib/CsmdModel.h>
#include <ModelLib/SmdTypes.h>

class CsmdCore {
 public:
  CsmdCore(const T_SMD_DATASET& dataSet, uint8_t* image, uint32_t imageSize, uint16_t modelNumber);

  CsmdModel& Model() { return model_; }
  const CsmdModel& Model() const { return model_; }

  // Writes one element (channel SMD_ALL_CHANNELS: every channel of a structure
  // item). 1 when stored bytes changed, 0 when not, or an error.
  int32_t SetItemData(uint16_t flags, uint16_t taskFlags, uint16_t index, int32_t* value,
                      const T_SMD_ITEM* item, uint16_t channel);
  // what: 1 size, 2 kind, 3 max, 4 min, 5 default, 6 element count, 7 value.
  int32_t GetItemData(uint16_t what, uint16_t index, int32_t* value, const T_SMD_ITEM* item,
                      uint16_t channel);
  // Chunk-file recall: one channel, no sub-flags; task and detail bits accumulate.
  int32_t SetItemDataForFile(uint16_t flags, uint16_t taskFlags, uint16_t index, int32_t* value,
                             const T_SMD_ITEM* item, uint16_t channel, uint32_t excluded,
                             uint32_t* tasks, uint32_t* details);
  // The same for an element already located (CsmdModel::LocateChannel and
  // LocateElement), as a recall walks them.
  int32_t SetItemDataAtForFile(uint16_t flags, uint16_t taskFlags, uint16_t index, uint32_t offset,
                               int32_t* value, const T_SMD_ITEM* item, uint16_t channel,
                               uint32_t excluded, uint32_t* tasks, uint32_t* details);
  // The same for a clamped value to an element CsmdModel::ReadWide reads.
  int32_t SetWideAtForFile(uint16_t taskFlags, uint16_t index, uint32_t offset, int32_t value,
                           const T_SMD_ITEM& item, uint16_t channel, uint32_t excluded,
                           uint32_t* tasks, uint32_t* details);
  int32_t GetItemDataForFile(uint16_t what, uint16_t index, int32_t* value, const T_SMD_ITEM* item,
                             uint16_t channel);
  // Properties 4 and 3 together, as a value's text asks for them on every change.
  int32_t GetLimits(const T_SMD_ITEM* item, int32_t* minimum, int32_t* maximum) const;
  // GetItemData of property 7, element 0, as a notification reads its value.
  int32_t GetValue(const T_SMD_ITEM* item, uint16_t channel, int32_t* value);
  int32_t SetItemCollectedData(uint16_t taskFlags, const T_SMD_PRMINFO* list, uint32_t excluded);

  // The value a write of v would store: 0, SMD_CLAMPED_MAX, SMD_CLAMPED_MIN or an
  // error; on success v holds the new value.
  static int32_t CalcValue(uint16_t flags, const T_SMD_ITEM& item, int32_t current, int32_t* v);
  // The value CalcValue gives a clamped, not relative write of v to a signed or
  // unsigned item.
  static int32_t ClampedValue(const T_SMD_ITEM& item, int32_t v);

  void SetFlg(bool own, bool others, uint32_t tasks, uint32_t details);
  void SetDirtyFlg(const T_SMD_ITEM& item, uint16_t channel, bool own, bool others,
                   uint32_t excluded);
  // Copies bytes inside the image; SMD_ERR_STORAGE when either range leaves it.
  int32_t BlkCopy(uint32_t destination, uint32_t source, uint32_t bytes);

  int32_t GetChNum(const T_SMD_ITEM* item, uint16_t* count);
  int32_t GetNameStr(const T_SMD_ITEM* item, const char** name);
  int32_t GetDetailFlg(uint32_t task, uint32_t* bits);
  int32_t GetDirtyFlg(uint32_t task, uint16_t channel, const T_SMD_ITEM* item);
  int32_t SetValidFlg(uint16_t channel, const T_SMD_ITEM* item, bool on);
  int32_t GetValidFlg(uint16_t channel, const T_SMD_ITEM* item);
  // bitmap receives the structure's bitmap bytes (SMD_BITMAP_BYTES_MAX at most); with a null
  // item strId names the structure.
  int32_t GetChChgAsgn(uint32_t task, uint8_t* bitmap, const T_SMD_ITEM* item, uint16_t strId);

 private:
  // computed (may be null) is set once the value passed its checks and was stored.
  int32_t writeElement(uint16_t flags, bool own, bool others, uint16_t index, int32_t* value,
                       const T_SMD_ITEM* item, uint16_t channel, uint32_t excluded, bool* computed);
  // Locates, reads, computes and stores; the old value and the store's answer out.
  int32_t store(uint16_t flags, uint16_t index, int32_t* value, const T_SMD_ITEM* item,
                uint16_t channel, int32_t* oldValue);
  // Reads, computes and stores at a located element.
  int32_t storeAt(uint16_t flags, uint32_t offset, int32_t* value, const T_SMD_ITEM& item,
                  int32_t* oldValue);
  // The marks and flags that follow a recalled element's change.
  int32_t markFileChange(uint16_t flags, uint16_t taskFlags, uint16_t index, int32_t oldValue,
                         int32_t stored, const int32_t* value, const T_SMD_ITEM* item,
                         uint16_t channel, uint32_t excluded, uint32_t* tasks, uint32_t* details);
  int32_t readProperty(uint16_t what, uint16_t index, int32_t* value, const T_SMD_ITEM* item,
                       uint16_t channel);

  CsmdModel model_;
};

inline int32_t CsmdCore::GetValue(const T_SMD_ITEM* item, uint16_t channel, int32_t* value) {
  if (!model_.Owns(item)) return SMD_ERR_STORAGE;
  if (value == nullptr) return SMD_ERR_ARGUMENT;
  model_.Platform().Lock();
  int32_t result = SMD_OK;
  if (!model_.ReadFirstWide(*item, channel, value)) {
    uint64_t start = 0;
    uint32_t offset = 0;
    result = model_.LocateItemChannel(*item, channel, &start);
    if (result >= 0) result = model_.LocateElement(*item, start, 0, &offset);
    if (result >= 0) result = model_.ReadAt(*item, offset, value);
  }
  model_.Platform().Unlock();
  return result;
}

inline int32_t CsmdCore::GetLimits(const T_SMD_ITEM* item, int32_t* minimum,
                                   int32_t* maximum) const {
  if (!model_.Owns(item)) return SMD_ERR_STORAGE;
  if (minimum == nullptr || maximum == nullptr) return SMD_ERR_ARGUMENT;
  *minimum = item->min;
  *maximum = item->max;
  return SMD_OK;
}

inline void CsmdCore::SetDirtyFlg(const T_SMD_ITEM& item, uint16_t channel, bool own, bool others,
                                  uint32_t excluded) {
  uint32_t* word = model_.DirtyWord(item.uid, channel);
  if (word == nullptr) return;
  constexpr uint32_t ownTaskBit = 1u << CsmdPlatform::GetTaskId();
  const uint32_t hidden =
      (others ? 0 : (SMD_TASKS_ALL & ~ownTaskBit)) | (own ? 0 : ownTaskBit) | excluded;
  *word |= item.taskMask & ~hidden;
}

// A recall writes every element of a file through these, and a file that
// differs from the image changes most of them: the store and the marks are
// inlined into its walk.

inline int32_t CsmdCore::ClampedValue(const T_SMD_ITEM& item, int32_t v) {
  if (item.kind == SMD_KIND_UNSIGNED && item.size == 4) {
    const auto u = uint32_t(v);
    return u < uint32_t(item.min) ? item.min : u > uint32_t(item.max) ? item.max : v;
  }
  return v < item.min ? item.min : v > item.max ? item.max : v;
}

inline int32_t CsmdCore::storeAt(uint16_t flags, uint32_t offset, int32_t* value,
                                 const T_SMD_ITEM& item, int32_t* oldValue) {
  int32_t current = 0;
  int32_t result = model_.ReadAt(item, offset, &current);
  if (result < 0) return result;
  int32_t next = *value;
  // A recall's writes, and most edits, clamp without a relative step.
  if ((flags & (SMD_FLG_CLAMP | SMD_FLG_RELATIVE)) == SMD_FLG_CLAMP) {
    next = ClampedValue(item, next);
  } else {
    result = CalcValue(flags, item, current, &next);
    if (result < 0) return result;
  }
  *value = next;
  *oldValue = current;
  // The element's bytes are the low bytes of what ReadAt made of them (sizes
  // 1, 2 and 4 only): an unchanged value is known without a second look.
  const uint32_t mask = ~0u >> (32 - 8u * item.size);
  if (((uint32_t(next) ^ uint32_t(current)) & mask) == 0) return 0;
  return model_.StoreAt(item, offset, uint32_t(next));
}

inline int32_t CsmdCore::markFileChange(uint16_t flags, uint16_t taskFlags, uint16_t index,
                                        int32_t oldValue, int32_t stored, const int32_t* value,
                                        const T_SMD_ITEM* item, uint16_t channel, uint32_t excluded,
                                        uint32_t* tasks, uint32_t* details) {
  int32_t failure = SMD_OK;
  if (item->strId != 0) failure = model_.MarkChChg(item->strId, channel);
  SetDirtyFlg(*item, channel, taskFlags & SMD_TASKFLG_OWN, taskFlags & SMD_TASKFLG_OTHERS,
              excluded);
  // This edit's own bits decide its block dirty flags, as for an edit through SetItemData.
  uint32_t editTasks = item->taskMask;
  uint32_t editDetails = item->detailMask;
  if (item->relation != 0) {
    const int32_t related =
        model_.SearchRelation(item->relation, flags, index, item, oldValue, *value, channel,
                              &editTasks, &editDetails, excluded, true);
    if (failure >= 0) failure = related;
  }
  if (model_.IsRealtimeDirtyFlagRequired(item->uid)) {
    model_.SetDirtyFlagForEditor(&editTasks, &editDetails);
  }
  *tasks |= editTasks;
  *details |= editDetails;
  return failure < 0 ? failure : stored;
}

inline int32_t CsmdCore::SetItemDataAtForFile(uint16_t flags, uint16_t taskFlags, uint16_t index,
                                              uint32_t offset, int32_t* value,
                                              const T_SMD_ITEM* item, uint16_t channel,
                                              uint32_t excluded, uint32_t* tasks,
                                              uint32_t* details) {
  int32_t oldValue = 0;
  const int32_t stored = storeAt(flags, offset, value, *item, &oldValue);
  if (stored <= 0) return stored;
  return markFileChange(flags, taskFlags, index, oldValue, stored, value, item, channel, excluded,
                        tasks, details);
}

inline int32_t CsmdCore::SetWideAtForFile(uint16_t taskFlags, uint16_t index, uint32_t offset,
                                          int32_t value, const T_SMD_ITEM& item, uint16_t channel,
                                          uint32_t excluded, uint32_t* tasks, uint32_t* details) {
  const int32_t current = model_.ReadWide(item, offset);
  const int32_t next = ClampedValue(item, value);
  const uint32_t mask = ~0u >> (32 - 8u * item.size);
  if (((uint32_t(next) ^ uint32_t(current)) & mask) == 0) return 0;
  model_.StoreWide(item, offset, uint32_t(next));
  return markFileChange(SMD_FLG_CLAMP, taskFlags, index, current, 1, &next, &item, channel,
                        excluded, tasks, details);
}
