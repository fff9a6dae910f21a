/*
 * Reads and writes single items of the model image and announces each change. A write locates the
 * element, stores the value, marks the channel and its dirty flags, runs the item's relation and
 * then signals the tasks through SetFlg. SetItemData, GetItemData and SetItemCollectedData take
 * the platform lock themselves, while the ForFile methods and SetFlg leave locking to their
 * caller. File and list writes gather their task and detail bits, so that one SetFlg at the end
 * serves many values.
 */
#include <ModelLib/CsmdCore.h>

#include <cstring>

namespace {
// Every-channel writes: the later channels get no dirty flag for the editor task.
constexpr uint32_t kLaterChannelsExcluded = SMD_TASKBIT_EDITOR;

// The later channels of an every-channel write store the first channel's result, so
// they take the flags without the relative bit (forced relative writes included).
uint16_t laterChannelFlags(uint16_t flags) {
  // With channels at 10 and 30, a relative +5 gives 15 on channel 0 and then a plain 15 on channel
  // 1. If the bit stayed, channel 1 would add 15 to its own 30 and end at 45.
  return uint16_t(flags & ~SMD_FLG_RELATIVE);
}
}  // namespace

CsmdCore::CsmdCore(const T_SMD_DATASET& dataSet, uint8_t* image, uint32_t imageSize,
                   uint16_t modelNumber)
    : model_(dataSet, image, imageSize, modelNumber) {}

// Replaces the request in *v by the value to store: the request itself, or its sum with current
// when it is relative. On an error *v keeps the request. A clamped result is reported by its own
// code, so callers can tell it from an exact one.
int32_t CsmdCore::CalcValue(uint16_t flags, const T_SMD_ITEM& item, int32_t current, int32_t* v) {
  if (item.kind == SMD_KIND_BITPATTERN) return SMD_ERR;
  const bool clamp = flags & SMD_FLG_CLAMP;
  const bool relative = flags & SMD_FLG_RELATIVE;
  // These values travel as a bit pattern in an int32_t, so 0xFFFFFFFF would look like -1 to the
  // signed comparisons further down. For example, current 0xFFFFFFF0 plus 0x20 exceeds 32 bits and
  // saturates at 0xFFFFFFFF.
  if (item.kind == SMD_KIND_UNSIGNED && item.size == 4) {
    // Exact 64-bit sum that saturates at both ends of the unsigned range.
    uint32_t next = uint32_t(*v);
    int32_t saturated = SMD_OK;
    if (relative) {
      const int64_t sum = int64_t(uint32_t(current)) + int64_t(*v);
      if (sum < 0) {
        next = 0;
        saturated = SMD_CLAMPED_MIN;
      } else if (sum > int64_t(UINT32_MAX)) {
        next = UINT32_MAX;
        saturated = SMD_CLAMPED_MAX;
      } else {
        next = uint32_t(sum);
      }
    }
    // Saturation above happens with or without the clamp flag. The flag decides only whether a
    // value outside the item's own limits is pulled to the limit or refused.
    if (next < uint32_t(item.min)) {
      if (!clamp) return SMD_ERR_BELOW_MIN;
      *v = item.min;
      return SMD_CLAMPED_MIN;
    }
    if (next > uint32_t(item.max)) {
      if (!clamp) return SMD_ERR_ABOVE_MAX;
      *v = item.max;
      return SMD_CLAMPED_MAX;
    }
    *v = int32_t(next);
    return saturated;
  }
  // The sum is taken in 64 bits because two int32_t values can overflow. With current 100, request
  // -120 and a minimum of 0, next is -20: clamping stores 0, otherwise *v stays -120 and SMD_ERR
  // is returned.
  const int64_t next = relative ? int64_t(current) + int64_t(*v) : int64_t(*v);
  if (next < item.min) {
    if (!clamp) return SMD_ERR;
    *v = item.min;
    return SMD_CLAMPED_MIN;
  }
  if (next > item.max) {
    if (!clamp) return SMD_ERR;
    *v = item.max;
    return SMD_CLAMPED_MAX;
  }
  *v = int32_t(next);
  return SMD_OK;
}

int32_t CsmdCore::store(uint16_t flags, uint16_t index, int32_t* value, const T_SMD_ITEM* item,
                        uint16_t channel, int32_t* oldValue) {
  if (value == nullptr) return SMD_ERR_ARGUMENT;
  uint32_t offset = 0;
  // The item is dereferenced only after Locate has accepted it together with channel and index.
  const int32_t located = model_.Locate(item, channel, index, &offset);
  if (located < 0) return located;
  return storeAt(flags, offset, value, *item, oldValue);
}

// Stores one element and, if that calls for it, tells the tasks. The caller must hold the platform
// lock. computed turns true as soon as the store has succeeded, even if a later step fails, so the
// caller knows that *value can be copied to other channels.
int32_t CsmdCore::writeElement(uint16_t flags, bool own, bool others, uint16_t index,
                               int32_t* value, const T_SMD_ITEM* item, uint16_t channel,
                               uint32_t excluded, bool* computed) {
  int32_t oldValue = 0;
  const int32_t stored = store(flags, index, value, item, channel, &oldValue);
  if (stored < 0) return stored;
  if (computed != nullptr) *computed = true;
  // A store result of 0 ends the write without marking or signalling; the force flag carries on
  // regardless, which InitMixer uses to run the relation of a value that is already in place.
  if (stored == 0 && !(flags & SMD_FLG_FORCE)) return 0;
  // The value is already in the image by now, so a failure in marking does not stop the later
  // steps. The first failure is remembered and returned in place of the store result.
  int32_t failure = SMD_OK;
  if (item->strId != 0) failure = model_.MarkChChg(item->strId, channel);
  SetDirtyFlg(*item, channel, own, others, excluded);
  // Both masks start from the item and go to SearchRelation by address, so bits that a rule adds
  // reach the same SetFlg call.
  uint32_t tasks = item->taskMask;
  uint32_t details = item->detailMask;
  if (item->relation != 0) {
    const int32_t related =
        model_.SearchRelation(item->relation, flags, index, item, oldValue, *value, channel, &tasks,
                              &details, excluded, false);
    if (failure >= 0) failure = related;
  }
  if (model_.IsRealtimeDirtyFlagRequired(item->uid)) model_.SetDirtyFlagForEditor(&tasks, &details);
  SetFlg(own, others, tasks, details);
  return failure < 0 ? failure : stored;
}

int32_t CsmdCore::SetItemData(uint16_t flags, uint16_t taskFlags, uint16_t index, int32_t* value,
                              const T_SMD_ITEM* item, uint16_t channel) {
  if (!model_.Owns(item)) return SMD_ERR_STORAGE;
  const bool every = channel == SMD_ALL_CHANNELS;
  if (every) {
    // An every-channel write needs an item that belongs to a structure; strId 0 is refused before
    // the lock is taken.
    if (item->strId == 0) return SMD_ERR;
    channel = 0;
  }
  const bool own = taskFlags & SMD_TASKFLG_OWN;
  const bool others = taskFlags & SMD_TASKFLG_OTHERS;
  model_.Platform().Lock();
  // Kept before channel 0 is written, because that write may replace *value with its result.
  const int32_t request = value != nullptr ? *value : 0;
  bool computed = false;
  int32_t result = writeElement(flags, own, others, index, value, item, channel, 0, &computed);
  if (every && value != nullptr) {
    // When channel 0 refused the value there is no result to copy: each later
    // channel then applies the original request on its own.
    const uint16_t laterFlags = computed ? laterChannelFlags(flags) : flags;
    const uint16_t count = model_.ChannelCount(*item);
    for (uint16_t later = 1; later < count; ++later) {
      int32_t copy = computed ? *value : request;
      // Codes are ORed, so a negative one from any channel leaves the sum negative. The combined
      // number may match no single code, so callers should test only its sign.
      result |= writeElement(laterFlags, own, others, index, &copy, item, later,
                             kLaterChannelsExcluded, nullptr);
    }
  }
  model_.Platform().Unlock();
  return result;
}

// Serves both GetItemData and GetItemDataForFile. Selectors 1 to 6 answer from the item's
// description; 7 reads the current value.
int32_t CsmdCore::readProperty(uint16_t what, uint16_t index, int32_t* value,
                               const T_SMD_ITEM* item, uint16_t channel) {
  if (!model_.Owns(item)) return SMD_ERR_STORAGE;
  if (value == nullptr) return SMD_ERR_ARGUMENT;
  switch (what) {
    case 1:
      *value = item->size;
      return SMD_OK;
    case 2:
      *value = item->kind;
      return SMD_OK;
    case 3:
      *value = item->max;
      return SMD_OK;
    case 4:
      *value = item->min;
      return SMD_OK;
    case 5:
      *value = item->def;
      return SMD_OK;
    case 6:
      *value = smd_ElementCount(*item);
      return SMD_OK;
    case 7: {
      // Only this case touches the image, so channel and index are checked here and ignored by the
      // others.
      uint32_t offset = 0;
      const int32_t located = model_.Locate(item, channel, index, &offset);
      return located < 0 ? located : model_.ReadAt(*item, offset, value);
    }
    default:
      return SMD_ERR_ARGUMENT;
  }
}

int32_t CsmdCore::GetItemData(uint16_t what, uint16_t index, int32_t* value, const T_SMD_ITEM* item,
                              uint16_t channel) {
  model_.Platform().Lock();
  const int32_t result = readProperty(what, index, value, item, channel);
  model_.Platform().Unlock();
  return result;
}

// GetCnvFileData reaches this through walk while it already holds the platform lock.
int32_t CsmdCore::GetItemDataForFile(uint16_t what, uint16_t index, int32_t* value,
                                     const T_SMD_ITEM* item, uint16_t channel) {
  return readProperty(what, index, value, item, channel);
}

int32_t CsmdCore::SetItemDataForFile(uint16_t flags, uint16_t taskFlags, uint16_t index,
                                     int32_t* value, const T_SMD_ITEM* item, uint16_t channel,
                                     uint32_t excluded, uint32_t* tasks, uint32_t* details) {
  if (value == nullptr) return SMD_ERR_ARGUMENT;
  uint32_t offset = 0;
  const int32_t located = model_.Locate(item, channel, index, &offset);
  if (located < 0) return located;
  return SetItemDataAtForFile(flags, taskFlags, index, offset, value, item, channel, excluded,
                              tasks, details);
}

// Writes a whole list under one lock and signals the tasks once at the end. A record that fails
// does not stop the rest; its error is ORed into the result.
int32_t CsmdCore::SetItemCollectedData(uint16_t taskFlags, const T_SMD_PRMINFO* list,
                                       uint32_t excluded) {
  if (list == nullptr) return SMD_ERR_ARGUMENT;
  uint32_t tasks = 0;
  uint32_t details = 0;
  int32_t result = SMD_OK;
  model_.Platform().Lock();
  for (const T_SMD_PRMINFO* record = list; record->uid != 0xFFFF; ++record) {
    // The end mark 0xFFFF has been tested by now, so any other uid out of range is just skipped.
    if (record->uid >= SMD_ITEM_UID_MAX) continue;
    const T_SMD_ITEM* item = model_.Item(record->uid);
    // An alias is followed one step, and the item it names receives the value.
    if (item != nullptr && item->aliasUid != SMD_NO_ALIAS) item = model_.Item(item->aliasUid);
    // The list is const, while the write takes its value by pointer, hence the copy.
    int32_t value = record->value;
    result |= SetItemDataForFile(SMD_FLG_CLAMP, taskFlags, record->index, &value, item,
                                 record->channel, excluded, &tasks, &details);
  }
  SetFlg(taskFlags & SMD_TASKFLG_OWN, taskFlags & SMD_TASKFLG_OTHERS, tasks, details);
  model_.Platform().Unlock();
  return result;
}

// Signals the tasks whose bits are set, split into the calling task (own) and the rest (others).
// With tasks 0x5, a caller that is task 2 and only others set, task 0 alone is signalled.
void CsmdCore::SetFlg(bool own, bool others, uint32_t tasks, uint32_t details) {
  for (uint32_t task = 0; task < 32; ++task) {
    if (!(tasks & (1u << task))) continue;
    const bool isOwn = task == CsmdPlatform::GetTaskId();
    if ((own && isOwn) || (others && !isOwn)) {
      // The details are set before the event, so a task woken by it finds them.
      model_.Platform().OrSubFlg(task, details);
      model_.Platform().SetEvent(task);
    }
  }
}

int32_t CsmdCore::BlkCopy(uint32_t destination, uint32_t source, uint32_t bytes) {
  const uint64_t size = model_.ImageSize();
  // Sums are made in 64 bits: in 32 bits, 0xFFFFFFF0 + 0x20 would wrap to 0x10 and pass the test.
  if (uint64_t(destination) + bytes > size || uint64_t(source) + bytes > size) {
    return SMD_ERR_STORAGE;
  }
  // memmove allows the two ranges to overlap. No flags are set here, so callers announce the
  // change themselves.
  std::memmove(model_.Image() + destination, model_.Image() + source, bytes);
  return SMD_OK;
}

int32_t CsmdCore::GetChNum(const T_SMD_ITEM* item, uint16_t* count) {
  if (!model_.Owns(item)) return SMD_ERR_STORAGE;
  if (count == nullptr) return SMD_ERR_ARGUMENT;
  *count = model_.ChannelCount(*item);
  return SMD_OK;
}

int32_t CsmdCore::GetNameStr(const T_SMD_ITEM* item, const char** name) {
  if (!model_.Owns(item)) return SMD_ERR_STORAGE;
  if (name == nullptr) return SMD_ERR_ARGUMENT;
  *name = item->name;
  return SMD_OK;
}

int32_t CsmdCore::GetDetailFlg(uint32_t task, uint32_t* bits) {
  if (bits == nullptr) return SMD_ERR_ARGUMENT;
  *bits = model_.Platform().TakeSubFlg(task);
  return SMD_OK;
}

// Reading consumes the flag: the task's bit is cleared and the next call returns 0 until it is set
// again. Bits of other tasks stay.
int32_t CsmdCore::GetDirtyFlg(uint32_t task, uint16_t channel, const T_SMD_ITEM* item) {
  if (!model_.Owns(item)) return SMD_ERR_STORAGE;
  if (channel >= model_.ChannelCount(*item)) return SMD_ERR;
  // A shift by 32 or more is undefined, so such a task number is answered before the bit is built.
  if (task >= 32) return 0;
  uint32_t* word = model_.DirtyWord(item->uid, channel);
  const uint32_t bit = 1u << task;
  if (word == nullptr || !(*word & bit)) return 0;
  *word &= ~bit;
  return 1;
}

int32_t CsmdCore::SetValidFlg(uint16_t channel, const T_SMD_ITEM* item, bool on) {
  if (!model_.Owns(item)) return SMD_ERR_STORAGE;
  return model_.SetValidFlg(item->uid, channel, on);
}

int32_t CsmdCore::GetValidFlg(uint16_t channel, const T_SMD_ITEM* item) {
  if (!model_.Owns(item) || channel >= model_.ChannelCount(*item)) return SMD_ERR;
  return model_.GetValidFlg(item->uid, channel);
}

int32_t CsmdCore::GetChChgAsgn(uint32_t task, uint8_t* bitmap, const T_SMD_ITEM* item,
                               uint16_t strId) {
  if (bitmap == nullptr) return SMD_ERR_ARGUMENT;
  // A given item decides the structure; the strId argument counts only when item is null.
  if (item != nullptr) {
    if (!model_.Owns(item)) return SMD_ERR_STORAGE;
    strId = item->strId;
  }
  return model_.TakeChChgAsgn(task, strId, bitmap);
}
