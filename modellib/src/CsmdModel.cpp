/*
 * Gives access to the image by item uid and channel, and keeps the state around it: dirty words,
 * channel change bitmaps, validity bits and the rules that follow a change. The constructor turns
 * the data set's tables into lookups used afterwards. GetValue and PutValue first locate an offset
 * and then touch the image, so a failed lookup returns its error without reaching the bytes.
 * Storing a value and marking it for tasks are separate calls, and the recall post-processing
 * makes both.
 */
#include <ModelLib/CsmdLib.h>
#include <ModelLib/CsmdModel.h>
#include <ModelLib/CsmdRecallPostProcess.h>
#include <ModelLib/SmdBlocks.h>
#include <ModelLib/SmdFileLists.h>

#include <algorithm>

// The image is held by pointer, so it must outlive the model. The table scans end at a closing
// row: id 0 for structures, mask 0 for relations, a null item for special relations.
CsmdModel::CsmdModel(const T_SMD_DATASET& dataSet, uint8_t* image, uint32_t imageSize,
                     uint16_t modelNumber)
    : dataSet_(dataSet), image_(image), imageSize_(imageSize), modelNumber_(modelNumber) {
  size_t rows = 0;
  while (dataSet.strAryTbl[rows].id != 0) ++rows;
  // Sized in full before the loop, because each structure row keeps a raw pointer into it; growing
  // it later would leave those pointers dangling.
  chgAsgn_.assign(rows * SMD_BLOCK_ASSIGN_TASKS * SMD_BITMAP_BYTES_MAX, 0);
  for (size_t i = 0; i < rows; ++i) {
    const T_SMD_STRARY_DEF& def = dataSet.strAryTbl[i];
    // The generator refuses a structure beyond the channel limit; a data set made
    // otherwise still never reaches past the flag arrays.
    const uint16_t channels = def.chNum <= kMaxChannels ? def.chNum : 0;
    // The bitmap size is whole 32-bit words and at least one of them: 3 channels give 4 bytes, 32
    // channels give 8.
    strAry_.push_back({def.id, channels, def.stride,
                       &chgAsgn_[i * SMD_BLOCK_ASSIGN_TASKS * SMD_BITMAP_BYTES_MAX],
                       uint32_t(channels / 32) * 4 + 4});
  }
  // Each id answers with its first row, as a search from the start would;
  // strAry_ is complete, so its rows stay where they are.
  std::vector<bool> seen;
  for (T_SMD_STRARY& row : strAry_) {
    if (row.id >= seen.size()) {
      seen.resize(size_t{row.id} + 1, false);
      structures_.resize(size_t{row.id} + 1, nullptr);
    }
    if (seen[row.id]) continue;
    seen[row.id] = true;
    // A first row without channels or stride leaves the id unresolved. A later duplicate is not
    // tried, as the id already counts as seen.
    if (row.chNum != 0 && row.stride != 0) structures_[row.id] = &row;
  }
  for (uint16_t uid = 0; uid < SMD_ITEM_UID_MAX; ++uid) {
    const T_SMD_ITEM* item = Item(uid);
    if (!Owns(item)) continue;
    scanDetails_[uid] = item->detailMask;
    scanChannels_[uid] = ChannelCount(*item);
    uint64_t start = 0;
    uint32_t offset = 0;
    // Records where element 0 of channel 0 lies, together with the structure's stride; an item
    // without a structure gets stride 0.
    if (Readable(*item) && LocateItemChannel(*item, 0, &start) >= 0 &&
        LocateElement(*item, start, 0, &offset) >= 0) {
      const T_SMD_STRARY* row = item->strId != 0 ? Structure(item->strId) : nullptr;
      firstElements_[uid] = {offset, row != nullptr ? row->stride : 0u, scanChannels_[uid]};
    }
  }
  for (const T_SMD_RELATION* row = smdRelationTbl; row->mask != 0; ++row)
    relations_.push_back(*row);
  for (uint32_t i = 0; i < smd_BackupBlockTblCount; ++i) {
    const T_SMD_BACKUP_BLOCK& block = smd_BackupBlockTbl[i];
    // The flag starts with mask 0 and keeps it when its item cannot be located or read. Such a
    // block adds nothing to blockMasks_ but still holds its position in the list.
    BlockFlag flag{0, block.detailBit, 0, 0, false, 0, block.flagUid, Item(block.flagUid)};
    int32_t value = 0;
    if (Locate(flag.item, 0, 0, &flag.offset) >= 0 &&
        ReadAt(*flag.item, flag.offset, &value) >= 0) {
      flag.mask = block.mask;
      flag.size = flag.item->size;
      // All ones in the flag's width: size 1 shifts by 24 and gives 0xFF, size 2 gives 0xFFFF.
      flag.bytes = ~0u >> (32 - 8u * flag.size);
      // The sum is 64-bit so that a large offset cannot wrap round and pass as inside the image.
      flag.wide = uint64_t(flag.offset) + 4 <= imageSize_;
    }
    blockFlags_.push_back(flag);
    blockMasks_ |= flag.mask;
  }
  uint32_t raised = 0;
  for (const BlockFlag& place : blockFlags_) raised |= place.detailBit;
  // The index keeps one bit per block in a 32-bit word, hence the limit of 32. It is also ruled
  // out when a flag's detail bit lies in some block's mask, since one flag could then select
  // another block.
  blocksIndexed_ = blockFlags_.size() <= 32 && (raised & blockMasks_) == 0;
  for (size_t i = 0; blocksIndexed_ && i < blockFlags_.size(); ++i) {
    for (uint32_t bit = 0; bit < 32; ++bit) {
      // When its flag is readable, row 3 of the backup table has mask 0x200, so blocksOfDetail_[9]
      // gets bit 3, the value 8.
      if (blockFlags_[i].mask & (1u << bit)) blocksOfDetail_[bit] |= 1u << i;
    }
  }
  for (const T_SMD_SPECIAL_RELATION* row = smdSpecialRelationTbl; row->item != nullptr; ++row) {
    specialRelations_.push_back(*row);
  }
}

int32_t CsmdModel::Locate(const T_SMD_ITEM* item, uint16_t channel, uint16_t index,
                          uint32_t* offset) {
  uint64_t start = 0;
  const int32_t located = LocateChannel(item, channel, &start);
  return located < 0 ? located : LocateElement(*item, start, index, offset);
}

// When the location fails, *value stays as it was, so a caller can preset a default.
int32_t CsmdModel::GetValue(uint16_t uid, uint16_t channel, int32_t* value) {
  uint32_t offset = 0;
  const T_SMD_ITEM* item = Item(uid);
  const int32_t located = Locate(item, channel, 0, &offset);
  return located < 0 ? located : ReadAt(*item, offset, value);
}

int32_t CsmdModel::PutValue(uint16_t uid, uint16_t channel, int32_t value) {
  uint32_t offset = 0;
  const T_SMD_ITEM* item = Item(uid);
  const int32_t located = Locate(item, channel, 0, &offset);
  return located < 0 ? located : StoreAt(*item, offset, uint32_t(value));
}

// Raises the item's own tasks apart from the editor and the excluded ones. A uid without an item
// or a dirty word is ignored.
void CsmdModel::MarkItem(uint16_t uid, uint16_t channel, uint32_t excluded) {
  const T_SMD_ITEM* item = Item(uid);
  if (uint32_t* word = DirtyWord(uid, channel); word != nullptr && item != nullptr) {
    *word |= item->taskMask & ~SMD_TASKBIT_EDITOR & ~excluded;
  }
}

// Differs from MarkItem in that the editor's bit is raised too, if the item's mask has it.
void CsmdModel::MarkItemAllTasks(uint16_t uid, uint16_t channel) {
  const T_SMD_ITEM* item = Item(uid);
  if (uint32_t* word = DirtyWord(uid, channel); word != nullptr && item != nullptr) {
    *word |= item->taskMask;
  }
}

// Raises exactly the given tasks, without consulting the item's taskMask.
void CsmdModel::MarkItemTasks(uint16_t uid, uint16_t channel, uint32_t tasks) {
  if (uint32_t* word = DirtyWord(uid, channel); word != nullptr && Item(uid) != nullptr) {
    *word |= tasks;
  }
}

void CsmdModel::ClearChangeFlags() {
  for (auto& words : dirty_) words.fill(0);
  std::fill(chgAsgn_.begin(), chgAsgn_.end(), 0);
  platform_.ClearSubFlags();
}

// For an item in a structure, SMD_ALL_CHANNELS is checked through channel 0, and a structure with
// no channels fails.
int32_t CsmdModel::CheckAddress(uint32_t uid, uint16_t channel, uint16_t index) {
  const T_SMD_ITEM* item = Item(uid);
  if (item == nullptr) return SMD_ERR_STORAGE;
  if (item->strId != 0 && channel == SMD_ALL_CHANNELS) {
    if (ChannelCount(*item) == 0) return SMD_ERR;
    channel = 0;
  }
  uint32_t offset = 0;
  return Locate(item, channel, index, &offset);
}

// Value i of the row goes to uid firstUid + i, so the table's items must have consecutive uids.
// SMD_OK says that the row and slot were in range.
int32_t CsmdModel::LoadRow(const T_SMD_RULE_TABLE& table, int32_t row, uint16_t slot, bool backup) {
  if (slot >= SMD_GAME_SLOTS || row < 0 || row >= table.rowCount) return SMD_ERR;
  for (uint16_t i = 0; i < table.itemCount; ++i) {
    const uint16_t working = uint16_t(table.firstUid + i);
    const uint16_t uid = backup ? smd_BackupUid(working) : working;
    PutValue(uid, slot, table.values[row][i]);
  }
  return SMD_OK;
}

int32_t CsmdModel::GetValidFlg(uint16_t uid, uint16_t channel) const {
  if (uid >= SMD_ITEM_UID_MAX || channel >= kMaxChannels) return SMD_ERR;
  return (valid_[uid] >> channel) & 1;
}

int32_t CsmdModel::SetValidFlg(uint16_t uid, uint16_t channel, bool on) {
  const T_SMD_ITEM* item = Item(uid);
  if (item == nullptr) return SMD_ERR_STORAGE;
  if (channel >= ChannelCount(*item)) return SMD_ERR;
  // One bit per channel: channel 2 is mask 0x04.
  const uint8_t bit = uint8_t(1u << channel);
  valid_[uid] = on ? uint8_t(valid_[uid] | bit) : uint8_t(valid_[uid] & ~bit);
  return SMD_OK;
}

// Hands over the task's bitmap and clears it, so a change is reported once to that task. The
// caller's buffer must hold the row's bitmapBytes.
int32_t CsmdModel::TakeChChgAsgn(uint32_t task, uint16_t strId, uint8_t* bitmap) {
  T_SMD_STRARY* row = Structure(strId);
  if (row == nullptr || task < SMD_TASK_OBSERVER ||
      task >= SMD_TASK_OBSERVER + SMD_BLOCK_ASSIGN_TASKS) {
    return SMD_ERR;
  }
  uint8_t* own = row->chgAsgn + (task - SMD_TASK_OBSERVER) * SMD_BITMAP_BYTES_MAX;
  CsmdLib::MemNcpy(bitmap, own, row->bitmapBytes);
  CsmdLib::MemSet(own, 0, row->bitmapBytes);
  return SMD_OK;
}

// Runs every matching rule, even after one has failed, and returns the first negative answer.
// Results are OR-ed into *tasks and *details, so the caller must initialise both. Relation
// 0xFFFFFFFF is not a full mask: it picks the special rules by item instead.
int32_t CsmdModel::SearchRelation(uint32_t relation, uint16_t flags, uint16_t index,
                                  const T_SMD_ITEM* item, int32_t oldValue, int32_t newValue,
                                  uint16_t channel, uint32_t* tasks, uint32_t* details,
                                  uint32_t excluded, bool fromFile) {
  const T_SMD_RELATION_ARG arg{flags,   index,    item,     oldValue, newValue,
                               channel, excluded, fromFile, this};
  int32_t result = SMD_OK;
  auto run = [&](T_SMD_RULE rule) {
    uint32_t ruleTasks = 0;
    uint32_t ruleDetails = 0;
    const int32_t answer = rule(arg, &ruleTasks, &ruleDetails);
    *tasks |= ruleTasks;
    *details |= ruleDetails;
    if (answer < 0 && result >= 0) result = answer;
  };
  if (relation == 0xFFFFFFFF) {
    for (const T_SMD_SPECIAL_RELATION& row : specialRelations_) {
      if (row.item == item) run(row.rule);
    }
  } else {
    for (const T_SMD_RELATION& row : relations_) {
      if (relation & row.mask) run(row.rule);
    }
  }
  return result;
}

void CsmdModel::RecallPostProcess(int32_t version, uint32_t migrationMask, uint16_t channel,
                                  uint32_t excluded, uint32_t* tasks, uint32_t* details) {
  CsmdRecallPostProcess(*this, excluded).Run(version, migrationMask, channel, tasks, details);
}

// A null callback is refused and the one registered before stays in place.
int32_t CsmdModel::RegistModelCallbackFunc(T_SMD_MODEL_CALLBACK callback) {
  if (callback == nullptr) return SMD_ERR_ARGUMENT;
  callback_ = callback;
  return SMD_OK;
}
