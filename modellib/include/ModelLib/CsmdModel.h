#pragma once
// The model side of the engine: per-instance dirty and valid flags, the copied
// channel structures with their change-assign bitmaps, the relation tables and
// the element access the rules and block operations share. All arrays are made
// here, once; reads and writes allocate nothing.

#include <ModelLib/CsmdLib.h>
#include <ModelLib/CsmdPlatform.h>
#include <ModelLib/SmdRuleTables.h>
#include <ModelLib/SmdRules.h>
#include <ModelLib/SmdTypes.h>

#include <algorithm>
#include <array>
#include <vector>

class CsmdModel {
 public:
  static constexpr uint16_t kMaxChannels = SMD_CHANNELS_MAX;

  CsmdModel(const T_SMD_DATASET& dataSet, uint8_t* image, uint32_t imageSize, uint16_t modelNumber);
  // The structure table points into the rows.
  CsmdModel(const CsmdModel&) = delete;
  CsmdModel& operator=(const CsmdModel&) = delete;

  const T_SMD_DATASET& DataSet() const { return dataSet_; }
  CsmdPlatform& Platform() { return platform_; }
  uint8_t* Image() { return image_; }
  uint16_t ModelNumber() const { return modelNumber_; }
  uint32_t ImageSize() const { return imageSize_; }

  // The descriptor of a uid, null for an empty or out-of-range uid.
  const T_SMD_ITEM* Item(uint32_t uid) const;
  // True when the descriptor belongs to this engine's item table.
  bool Owns(const T_SMD_ITEM* item) const;
  // Null for an unknown id or one without channels or stride.
  T_SMD_STRARY* Structure(uint16_t id);
  // 1 without a structure; 0 when the structure is missing.
  uint16_t ChannelCount(const T_SMD_ITEM& item);

  // Where element index of the channel lies; SMD_ERR_STORAGE or SMD_ERR.
  int32_t Locate(const T_SMD_ITEM* item, uint16_t channel, uint16_t index, uint32_t* offset);
  // Locate in two steps, for a walk over the elements of one channel: where
  // the channel starts, then where an element of it lies; the same answers.
  int32_t LocateChannel(const T_SMD_ITEM* item, uint16_t channel, uint64_t* start);
  // The same for an item Item() handed out, which needs no ownership check.
  int32_t LocateItemChannel(const T_SMD_ITEM& item, uint16_t channel, uint64_t* start);
  int32_t LocateElement(const T_SMD_ITEM& item, uint64_t start, uint16_t index,
                        uint32_t* offset) const;
  // Reads an element by the item's type word.
  int32_t ReadAt(const T_SMD_ITEM& item, uint32_t offset, int32_t* value) const;
  // Whether ReadAt reads the item's elements (kind and size).
  static bool Readable(const T_SMD_ITEM& item);
  // ReadAt of a readable item whose four bytes from offset lie inside the image.
  int32_t ReadWide(const T_SMD_ITEM& item, uint32_t offset) const;
  // ReadAt of element 0 of a channel of an item Owns, from where a table made
  // once places it; false, with nothing read, where that element is not one
  // ReadWide reads (the caller locates it).
  bool ReadFirstWide(const T_SMD_ITEM& item, uint16_t channel, int32_t* value) const;
  // Stores the low bytes little-endian; 1 when any byte changed.
  int32_t StoreAt(const T_SMD_ITEM& item, uint32_t offset, uint32_t value);
  // StoreAt of a value known to differ, to an element ReadWide reads.
  void StoreWide(const T_SMD_ITEM& item, uint32_t offset, uint32_t value);
  // Element 0 of an item's channel, located and read or stored without flags.
  int32_t GetValue(uint16_t uid, uint16_t channel, int32_t* value);
  int32_t PutValue(uint16_t uid, uint16_t channel, int32_t value);

  // Dirty word of an item's channel; null out of range.
  uint32_t* DirtyWord(uint16_t uid, uint16_t channel);
  // For every uid in order whose item's detail mask meets details, and each of
  // its channels in order: reads and clears the task's dirty bit and, when it
  // was set, calls changed(uid, channel) before the next bit is read, so that
  // what changed does is seen by the rest of the walk. Whether any bit was set.
  template <class Changed>
  bool TakeDirtyItems(uint32_t task, uint32_t details, Changed changed);
  // A rule's mark: the item's tasks without task 6 and the excluded tasks.
  void MarkItem(uint16_t uid, uint16_t channel, uint32_t excluded);
  // A block operation's mark: every task of the item's task mask.
  void MarkItemAllTasks(uint16_t uid, uint16_t channel);
  // A mark with the tasks the caller names, whatever the item's task mask.
  void MarkItemTasks(uint16_t uid, uint16_t channel, uint32_t tasks);
  // Clears every dirty word, sub-flag word and change-assign bitmap.
  void ClearChangeFlags();

  // Whether (uid, channel, index) names an element; channel SMD_ALL_CHANNELS is
  // accepted on a structure item. SMD_OK, SMD_ERR_STORAGE without an item, else SMD_ERR.
  int32_t CheckAddress(uint32_t uid, uint16_t channel, uint16_t index);
  // Stores row `row` of a rule table into a game-effect slot, working or backup,
  // without marks; SMD_ERR for a slot or row out of range.
  int32_t LoadRow(const T_SMD_RULE_TABLE& table, int32_t row, uint16_t slot, bool backup);

  int32_t GetValidFlg(uint16_t uid, uint16_t channel) const;
  int32_t SetValidFlg(uint16_t uid, uint16_t channel, bool on);

  // Marks the channel in every block-assign task's bitmap of the structure.
  int32_t MarkChChg(uint16_t strId, uint16_t channel);
  // Copies and clears one block-assign task's bitmap.
  int32_t TakeChChgAsgn(uint32_t task, uint16_t strId, uint8_t* bitmap);

  int32_t SearchRelation(uint32_t relation, uint16_t flags, uint16_t index, const T_SMD_ITEM* item,
                         int32_t oldValue, int32_t newValue, uint16_t channel, uint32_t* tasks,
                         uint32_t* details, uint32_t excluded, bool fromFile);

  // After a chunk-file recall: EQ migrations of older versions, the binaural reverb
  // fix and the streaming links; its task and detail bits are ORed into the two words.
  void RecallPostProcess(int32_t version, uint32_t migrationMask, uint16_t channel,
                         uint32_t excluded, uint32_t* tasks, uint32_t* details);

  bool IsRealtimeDirtyFlagRequired(uint32_t uid) const;
  // Raises each backed-up block's dirty flag once, on an edit of a marked uid.
  void SetDirtyFlagForEditor(uint32_t* tasks, uint32_t* details);

  int32_t RegistModelCallbackFunc(T_SMD_MODEL_CALLBACK callback);

 private:
  const T_SMD_DATASET& dataSet_;
  uint8_t* image_;
  uint32_t imageSize_;
  uint16_t modelNumber_;  // 0 QK10, 1 QK20, as the caller passes it; no rule depends on it
  CsmdPlatform platform_;
  std::array<std::array<uint32_t, kMaxChannels>, SMD_ITEM_UID_MAX> dirty_{};
  std::array<uint8_t, SMD_ITEM_UID_MAX> valid_{};
  std::vector<T_SMD_STRARY> strAry_;
  // The first row of each structure id in strAry_, null for none or one
  // without channels or stride: every value a file recalls looks its
  // structure up.
  std::vector<T_SMD_STRARY*> structures_;
  std::vector<uint8_t> chgAsgn_;
  std::vector<T_SMD_RELATION> relations_;
  std::vector<T_SMD_SPECIAL_RELATION> specialRelations_;
  // Where each backup block's dirty flag item lies, in table order, located
  // once: an edit of a block's item reads the flag on every change.
  struct BlockFlag {
    uint32_t mask;  // 0 for a flag not located, or of a kind or size ReadAt does not read
    uint32_t detailBit;
    uint32_t offset;
    uint32_t bytes;  // mask of the flag's bytes in a load of four
    bool wide;       // four bytes from offset lie inside the image
    uint8_t size;
    uint16_t uid;
    const T_SMD_ITEM* item;
  };
  // Per uid, what the dirty scan asks of its item: the detail mask (0 for an
  // empty uid) and the channel count, side by side rather than in the items
  // spread over the data set.
  std::array<uint32_t, SMD_ITEM_UID_MAX> scanDetails_{};
  std::array<uint16_t, SMD_ITEM_UID_MAX> scanChannels_{};
  // Per uid, where element 0 of channel 0 of a readable item lies and the
  // step to the next channel: every notification reads one.
  struct FirstElement {
    uint32_t offset;
    uint32_t stride;
    uint16_t channels;  // 0 for an item ReadFirstWide does not read
  };
  std::array<FirstElement, SMD_ITEM_UID_MAX> firstElements_{};
  std::vector<BlockFlag> blockFlags_;
  uint32_t blockMasks_ = 0;  // every readable block's mask
  // Per detail bit, the blocks (bit i for blockFlags_[i]) whose mask holds it:
  // an edit visits only the blocks its details meet. Kept only where no block's
  // detail bit meets a mask, so the bits a raised flag adds visit nothing more.
  std::array<uint32_t, 32> blocksOfDetail_{};
  bool blocksIndexed_ = false;
  void raiseBlockFlag(const BlockFlag& place, uint32_t* tasks, uint32_t* details);
  T_SMD_MODEL_CALLBACK callback_ = nullptr;

  static uint32_t load4(const uint8_t* p);
  // The element's low bytes, sign- or zero-extended by the item's kind.
  static int32_t extend(const T_SMD_ITEM& item, uint32_t raw);
};

// The accessors every element a recall or an edit writes goes through,
// here so that the callers inline them.

inline const T_SMD_ITEM* CsmdModel::Item(uint32_t uid) const {
  return uid < SMD_ITEM_UID_MAX ? dataSet_.itemTbl[uid] : nullptr;
}

inline bool CsmdModel::Owns(const T_SMD_ITEM* item) const {
  return item != nullptr && item->uid < SMD_ITEM_UID_MAX && dataSet_.itemTbl[item->uid] == item;
}

inline int32_t CsmdModel::LocateElement(const T_SMD_ITEM& item, uint64_t start, uint16_t index,
                                        uint32_t* offset) const {
  uint64_t at = start;
  if (item.count & SMD_COUNT_ARRAY) {
    if (index >= smd_ElementCount(item)) return SMD_ERR;
    at += uint64_t(index) * item.size;
  }
  // The whole element must lie inside the image.
  if (at + item.size > imageSize_) return SMD_ERR_STORAGE;
  *offset = uint32_t(at);
  return SMD_OK;
}

// Four bytes little-endian; the caller has checked they lie inside the image.
inline uint32_t CsmdModel::load4(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Every element a recall writes is read and compared here, in sizes that
// change from one element to the next: one load and two shifts instead of a
// branch on the size, where four bytes lie inside the image.
inline bool CsmdModel::Readable(const T_SMD_ITEM& item) {
  // Sizes 1, 2 and 4 only.
  return (item.kind == SMD_KIND_SIGNED || item.kind == SMD_KIND_UNSIGNED) && item.size <= 4 &&
         ((0x16u >> item.size) & 1) != 0;
}

inline int32_t CsmdModel::extend(const T_SMD_ITEM& item, uint32_t raw) {
  const uint32_t unused = 32 - 8u * item.size;
  return item.kind == SMD_KIND_SIGNED ? int32_t(raw << unused) >> unused
                                      : int32_t((raw << unused) >> unused);
}

inline int32_t CsmdModel::ReadWide(const T_SMD_ITEM& item, uint32_t offset) const {
  return extend(item, load4(image_ + offset));
}

inline int32_t CsmdModel::ReadAt(const T_SMD_ITEM& item, uint32_t offset, int32_t* value) const {
  if (item.kind == SMD_KIND_BITPATTERN) return SMD_ERR;
  if (!Readable(item)) return SMD_ERR_STORAGE;
  if (uint64_t(offset) + 4 <= imageSize_) {
    *value = ReadWide(item, offset);
    return SMD_OK;
  }
  const uint8_t* p = image_ + offset;
  uint32_t raw = 0;
  for (uint8_t i = 0; i < item.size; ++i) raw |= uint32_t(p[i]) << (8 * i);
  *value = extend(item, raw);
  return SMD_OK;
}

inline bool CsmdModel::ReadFirstWide(const T_SMD_ITEM& item, uint16_t channel,
                                     int32_t* value) const {
  const FirstElement& first = firstElements_[item.uid];
  if (channel >= first.channels) return false;
  const uint64_t at = first.offset + uint64_t(channel) * first.stride;
  if (at + 4 > imageSize_) return false;
  *value = ReadWide(item, uint32_t(at));
  return true;
}

inline int32_t CsmdModel::StoreAt(const T_SMD_ITEM& item, uint32_t offset, uint32_t value) {
  const uint8_t bytes = item.size <= 4 ? item.size : 4;
  uint8_t* p = image_ + offset;
  if (bytes != 0 && uint64_t(offset) + 4 <= imageSize_) {
    // Most stores keep the value: compared in one load, written only when changed.
    const uint32_t mask = ~0u >> (32 - 8u * bytes);
    if (((load4(p) ^ value) & mask) == 0) return 0;
    for (uint8_t i = 0; i < bytes; ++i) p[i] = uint8_t(value >> (8 * i));
    return 1;
  }
  const uint8_t source[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                             uint8_t(value >> 24)};
  return CsmdLib::MemCmpCpy(1, p, source, bytes);
}

inline void CsmdModel::StoreWide(const T_SMD_ITEM& item, uint32_t offset, uint32_t value) {
  // The four bytes rewritten in one store, those past the element as they were.
  uint8_t* p = image_ + offset;
  const uint32_t mask = ~0u >> (32 - 8u * item.size);
  const uint32_t word = (load4(p) & ~mask) | (value & mask);
  for (uint32_t i = 0; i < 4; ++i) p[i] = uint8_t(word >> (8 * i));
}

inline bool CsmdModel::IsRealtimeDirtyFlagRequired(uint32_t uid) const {
  return uid < SMD_ITEM_UID_MAX && dataSet_.realTimeDirtyFlagTbl[uid] != 0;
}

inline void CsmdModel::SetDirtyFlagForEditor(uint32_t* tasks, uint32_t* details) {
  // A block raises its flag only for details that meet its mask.
  const uint32_t met = *details & blockMasks_;
  if (met == 0) return;
  if (blocksIndexed_) {
    uint32_t blocks = 0;
    for (uint32_t bits = met; bits != 0; bits &= bits - 1)
      blocks |= blocksOfDetail_[uint32_t(__builtin_ctz(bits))];
    for (; blocks != 0; blocks &= blocks - 1)
      raiseBlockFlag(blockFlags_[uint32_t(__builtin_ctz(blocks))], tasks, details);
    return;
  }
  for (const BlockFlag& place : blockFlags_) {
    if ((*details & place.mask) != 0) raiseBlockFlag(place, tasks, details);
  }
}

inline void CsmdModel::raiseBlockFlag(const BlockFlag& place, uint32_t* tasks, uint32_t* details) {
  // The flag reads as 0 only when all its bytes are 0.
  const uint8_t* flag = image_ + place.offset;
  if (place.wide ? (load4(flag) & place.bytes) != 0
                 : std::any_of(flag, flag + place.size, [](uint8_t byte) { return byte != 0; }))
    return;
  StoreAt(*place.item, place.offset, 1);
  dirty_[place.uid][0] |= SMD_TASKS_BLOCK;
  *tasks |= SMD_TASKBIT_EDITOR;
  *details |= place.detailBit;
}

inline uint32_t* CsmdModel::DirtyWord(uint16_t uid, uint16_t channel) {
  if (uid >= SMD_ITEM_UID_MAX || channel >= kMaxChannels) return nullptr;
  return &dirty_[uid][channel];
}

inline int32_t CsmdModel::MarkChChg(uint16_t strId, uint16_t channel) {
  T_SMD_STRARY* row = Structure(strId);
  if (row == nullptr || channel >= row->chNum) return SMD_ERR;
  // The channel's bit in every task's bitmap, as SetBitPtn sets it.
  if (channel / 8u >= row->bitmapBytes) return SMD_OK;
  const auto bit = uint8_t(1u << (channel % 8u));
  // Read once: the stores are bytes, which the compiler must take for
  // stores into the row itself.
  uint8_t* const byte = row->chgAsgn + channel / 8u;
  for (uint32_t task = 0; task < SMD_BLOCK_ASSIGN_TASKS; ++task) {
    byte[task * SMD_BITMAP_BYTES_MAX] |= bit;
  }
  return SMD_OK;
}

template <class Changed>
bool CsmdModel::TakeDirtyItems(uint32_t task, uint32_t details, Changed changed) {
  if (task >= 32) return false;
  const uint32_t bit = 1u << task;
  bool any = false;
  for (uint16_t uid = 0; uid < SMD_ITEM_UID_MAX; ++uid) {
    if ((scanDetails_[uid] & details) == 0) continue;
    const uint16_t channels = scanChannels_[uid];
    for (uint16_t channel = 0; channel < channels; ++channel) {
      uint32_t& word = dirty_[uid][channel];
      if ((word & bit) == 0) continue;
      word &= ~bit;
      any = true;
      changed(uid, channel);
    }
  }
  return any;
}

inline T_SMD_STRARY* CsmdModel::Structure(uint16_t id) {
  return id < structures_.size() ? structures_[id] : nullptr;
}

inline uint16_t CsmdModel::ChannelCount(const T_SMD_ITEM& item) {
  if (item.strId == 0) return 1;
  const T_SMD_STRARY* row = Structure(item.strId);
  return row != nullptr ? row->chNum : 0;
}

inline int32_t CsmdModel::LocateChannel(const T_SMD_ITEM* item, uint16_t channel, uint64_t* start) {
  if (!Owns(item)) return SMD_ERR_STORAGE;
  return LocateItemChannel(*item, channel, start);
}

inline int32_t CsmdModel::LocateItemChannel(const T_SMD_ITEM& item, uint16_t channel,
                                            uint64_t* start) {
  uint64_t at = item.location;
  if (item.strId != 0) {
    const T_SMD_STRARY* row = Structure(item.strId);
    if (row == nullptr || channel >= row->chNum) return SMD_ERR;
    at += uint64_t(channel) * row->stride;
  } else if (channel != 0) {
    return SMD_ERR;
  }
  *start = at;
  return SMD_OK;
}
