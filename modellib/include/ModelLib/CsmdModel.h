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

#include <array>
#include <vector>

class CsmdModel {
 public:
  static constexpr uint16_t kMaxChannels = SMD_CHANNELS_MAX;

  CsmdModel(const T_SMD_DATASET& dataSet, uint8_t* image, uint32_t imageSize, uint16_t modelNumber);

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
  int32_t LocateElement(const T_SMD_ITEM& item, uint64_t start, uint16_t index,
                        uint32_t* offset) const;
  // Reads an element by the item's type word.
  int32_t ReadAt(const T_SMD_ITEM& item, uint32_t offset, int32_t* value) const;
  // Stores the low bytes little-endian; 1 when any byte changed.
  int32_t StoreAt(const T_SMD_ITEM& item, uint32_t offset, uint32_t value);
  // Element 0 of an item's channel, located and read or stored without flags.
  int32_t GetValue(uint16_t uid, uint16_t channel, int32_t* value);
  int32_t PutValue(uint16_t uid, uint16_t channel, int32_t value);

  // Dirty word of an item's channel; null out of range.
  uint32_t* DirtyWord(uint16_t uid, uint16_t channel);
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
  // The row of each structure id in strAry_, kNoRow for none: every value a
  // file recalls looks its structure up.
  static constexpr uint32_t kNoRow = UINT32_MAX;
  std::vector<uint32_t> structureRows_;
  std::vector<uint8_t> chgAsgn_;
  std::vector<T_SMD_RELATION> relations_;
  std::vector<T_SMD_SPECIAL_RELATION> specialRelations_;
  // Where each backup block's dirty flag item lies, in table order, located
  // once: an edit of a block's item reads the flag on every change.
  struct BlockFlag {
    const T_SMD_ITEM* item;
    bool located;
    uint32_t offset;
  };
  std::vector<BlockFlag> blockFlags_;
  T_SMD_MODEL_CALLBACK callback_ = nullptr;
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

inline int32_t CsmdModel::ReadAt(const T_SMD_ITEM& item, uint32_t offset, int32_t* value) const {
  if (item.kind == SMD_KIND_BITPATTERN) return SMD_ERR;
  if (item.kind != SMD_KIND_SIGNED && item.kind != SMD_KIND_UNSIGNED) return SMD_ERR_STORAGE;
  const uint8_t* p = image_ + offset;
  switch (item.size) {
    case 1:
      *value = item.kind == SMD_KIND_SIGNED ? int32_t(int8_t(p[0])) : int32_t(p[0]);
      return SMD_OK;
    case 2: {
      const uint16_t raw = uint16_t(p[0] | (p[1] << 8));
      *value = item.kind == SMD_KIND_SIGNED ? int32_t(int16_t(raw)) : int32_t(raw);
      return SMD_OK;
    }
    case 4:
      *value = int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                       (uint32_t(p[3]) << 24));
      return SMD_OK;
    default:
      return SMD_ERR_STORAGE;
  }
}

inline int32_t CsmdModel::StoreAt(const T_SMD_ITEM& item, uint32_t offset, uint32_t value) {
  uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                      uint8_t(value >> 24)};
  // Each common size with its length fixed, so that the compare and copy unroll.
  switch (item.size) {
    case 1:
      return CsmdLib::MemCmpCpy(1, image_ + offset, bytes, 1);
    case 2:
      return CsmdLib::MemCmpCpy(1, image_ + offset, bytes, 2);
    case 4:
      return CsmdLib::MemCmpCpy(1, image_ + offset, bytes, 4);
    default:
      return CsmdLib::MemCmpCpy(1, image_ + offset, bytes, item.size <= 4 ? item.size : 4);
  }
}

inline T_SMD_STRARY* CsmdModel::Structure(uint16_t id) {
  if (id >= structureRows_.size() || structureRows_[id] == kNoRow) return nullptr;
  T_SMD_STRARY& row = strAry_[structureRows_[id]];
  return (row.chNum == 0 || row.stride == 0) ? nullptr : &row;
}

inline uint16_t CsmdModel::ChannelCount(const T_SMD_ITEM& item) {
  if (item.strId == 0) return 1;
  const T_SMD_STRARY* row = Structure(item.strId);
  return row != nullptr ? row->chNum : 0;
}

inline int32_t CsmdModel::LocateChannel(const T_SMD_ITEM* item, uint16_t channel, uint64_t* start) {
  if (!Owns(item)) return SMD_ERR_STORAGE;
  uint64_t at = item->location;
  if (item->strId != 0) {
    const T_SMD_STRARY* row = Structure(item->strId);
    if (row == nullptr || channel >= row->chNum) return SMD_ERR;
    at += uint64_t(channel) * row->stride;
  } else if (channel != 0) {
    return SMD_ERR;
  }
  *start = at;
  return SMD_OK;
}
