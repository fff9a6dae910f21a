/*
 * Handles whole blocks of the image: copies one out, moves blocks between their working and backup
 * areas, compares the two, and fills a new image with its initial values. The backup of an area
 * lies SMD_BACKUP_SHIFT bytes above the working copy. Block copies go round the item write path,
 * so the code here marks and signals the changed items itself and then reapplies the rules that
 * tie items together. Only the writes made through SetItemData take the platform lock; the rest
 * runs without it.
 */
#include <ModelLib/CsmdExModel.h>
#include <ModelLib/CsmdLib.h>
#include <ModelLib/SmdBlocks.h>
#include <ModelLib/SmdUid.h>

// Copies one slot of a block to buffer. The size must equal the area's byte count exactly; a
// larger buffer is refused as well as a smaller one.
int32_t CsmdExModel::GetBlockData(uint32_t id, uint32_t size, uint8_t* buffer, uint16_t slot) {
  CsmdModel& model = core_.Model();
  for (uint32_t i = 0; i < smd_BlockTblCount; ++i) {
    const T_SMD_BLOCK& block = smd_BlockTbl[i];
    if (block.id != id) continue;
    T_SMD_AREA area{0, model.ImageSize()};
    uint32_t stride = 0;
    // For the whole image the stride stays 0, so the slot does not move the start.
    if (id != SMD_BLOCK_WHOLE_IMAGE) {
      area = smd_ItemSpan(model.DataSet(), block.firstUid, block.lastUid);
      const T_SMD_ITEM* first = model.Item(block.firstUid);
      if (const T_SMD_STRARY* row = model.Structure(first->strId)) stride = row->stride;
    }
    if (size != area.bytes) return SMD_ERR_SIZE;
    if (slot >= block.slots) return SMD_ERR;
    if (buffer == nullptr) return SMD_ERR_ARGUMENT;
    // Slot 2 of an area at offset 100 with a stride of 40 starts at 180. The 64-bit product keeps
    // the limit test below from being fooled by a wrap.
    const uint64_t start = area.offset + uint64_t(slot) * stride;
    if (start + area.bytes > model.ImageSize()) return SMD_ERR_STORAGE;
    CsmdLib::MemNcpy(buffer, model.Image() + start, area.bytes);
    return SMD_OK;
  }
  return SMD_ERR_ARGUMENT;
}

// Copies one block from working to backup when save is true, else back. Flags and signals are left
// to SyncBackupBlockData.
void CsmdExModel::copyBlock(const T_SMD_BACKUP_BLOCK& block, bool save) {
  CsmdModel& model = core_.Model();
  const T_SMD_AREA area = smd_BackupBlockArea(model.DataSet(), block);
  const uint32_t backup = area.offset + SMD_BACKUP_SHIFT;
  core_.BlkCopy(save ? backup : area.offset, save ? area.offset : backup, area.bytes);
  // A block may own one more item outside its area, which is copied by itself with the same shift.
  if (block.extraUid != SMD_NO_ALIAS) {
    const T_SMD_ITEM* extra = model.Item(block.extraUid);
    const uint32_t extraBackup = extra->location + SMD_BACKUP_SHIFT;
    core_.BlkCopy(save ? extraBackup : extra->location, save ? extra->location : extraBackup,
                  extra->size);
  }
}

void CsmdExModel::switchOff(uint16_t uid) {
  CsmdModel& model = core_.Model();
  model.PutValue(uid, 0, 0);
  model.MarkItemAllTasks(uid, 0);
  core_.SetFlg(true, true, SMD_TASKS_ALL, SMD_DETAIL_MICFX_PANEL);
}

// Restored button functions and on/off states may contradict each other, so the state that does
// not fit is switched off. This has to run after the copy, as it reads the restored values.
void CsmdExModel::restoreButtonRules() {
  CsmdModel& model = core_.Model();
  auto value = [&](uint16_t uid) {
    int32_t v = 0;
    // A failed read gives -1, which matches none of the conditions, so that rule is left alone.
    return model.GetValue(uid, 0, &v) < 0 ? -1 : v;
  };
  if (value(SMD_UID_MicEffectButtonFunc2) == 1 && value(SMD_UID_PresetVoiceOnf2) == 1) {
    switchOff(SMD_UID_PresetVoiceOnf2);
  }
  if (value(SMD_UID_MicEffectButtonFunc2) == 0 && value(SMD_UID_SeOnf) == 1) {
    switchOff(SMD_UID_SeOnf);
  }
  // The state is read again here, so if the rule above has already switched it off, it is not
  // signalled twice.
  if (value(SMD_UID_MicEffectButtonFunc1) == 0 && value(SMD_UID_SeOnf) == 1) {
    switchOff(SMD_UID_SeOnf);
  }
}

void CsmdExModel::restoreLinkRule() {
  CsmdModel& model = core_.Model();
  for (const T_SMD_STREAMING_LINK& link : smd_StreamingLinkTbl) {
    // Links for which smd_FollowMonitorLevel reports nothing are neither marked nor signalled.
    if (!smd_FollowMonitorLevel(model, link)) continue;
    model.MarkItemAllTasks(link.streaming, 0);
    core_.SetFlg(true, true, SMD_TASKS_ALL, SMD_DETAIL_STREAMING);
  }
}

// A non-zero direction saves the working blocks chosen by mask; 0 restores them. Either way each
// block's flag item, which CheckUpdateBlockData sets to 1, goes back to 0.
int32_t CsmdExModel::SyncBackupBlockData(uint32_t mask, uint8_t direction) {
  CsmdModel& model = core_.Model();
  const bool save = direction != 0;
  int32_t result = SMD_OK;
  for (uint32_t i = 0; i < smd_BackupBlockTblCount; ++i) {
    const T_SMD_BACKUP_BLOCK& block = smd_BackupBlockTbl[i];
    if ((mask & block.mask) == 0) continue;
    copyBlock(block, save);
    model.PutValue(block.flagUid, 0, 0);
    model.MarkItemAllTasks(block.flagUid, 0);
    core_.SetFlg(true, true, SMD_TASKS_BLOCK, block.detailBit);
  }
  // A save leaves the working values as they were, so no channel marks or rules are needed.
  if (save) return result;
  core_.SetFlg(true, true, SMD_TASKS_BLOCK, mask);
  if (mask & SMD_BLOCK_MICFX) {
    for (uint16_t channel = 0; channel < SMD_VOICE_SLOTS; ++channel) {
      // BlkCopy moved the bytes without marking channels, so every slot is marked as changed here.
      result |= model.MarkChChg(SMD_STR_VOICE, channel);
    }
    restoreButtonRules();
  }
  if (mask & SMD_BLOCK_GAMEFX) {
    for (uint16_t channel = 0; channel < SMD_GAME_SLOTS; ++channel) {
      result |= model.MarkChChg(SMD_STR_GAME, channel);
    }
  }
  // Like the button rules, this needs the restored values in place and therefore comes after the
  // loop.
  if (mask & SMD_BLOCK_STREAMING) restoreLinkRule();
  return result;
}

// Raises the flag item of blocks to 1 and never lowers it; that is left to SyncBackupBlockData.
int32_t CsmdExModel::CheckUpdateBlockData(uint32_t mask) {
  CsmdModel& model = core_.Model();
  for (uint32_t i = 0; i < smd_BackupBlockTblCount; ++i) {
    const T_SMD_BACKUP_BLOCK& block = smd_BackupBlockTbl[i];
    if ((mask & block.mask) == 0) continue;
    const T_SMD_AREA area = smd_BackupBlockArea(model.DataSet(), block);
    // An image too short to hold the backup has nothing to compare.
    if (uint64_t(area.offset) + SMD_BACKUP_SHIFT + area.bytes > model.ImageSize()) continue;
    const uint8_t* working = model.Image() + area.offset;
    if (CsmdLib::MemNcmp(working, working + SMD_BACKUP_SHIFT, area.bytes)) continue;
    int32_t one = 1;
    // Going through SetItemData gives the flag the usual marking, and both task flags let the
    // calling task hear of it too.
    core_.SetItemData(SMD_FLG_CLAMP, SMD_TASKFLG_OWN | SMD_TASKFLG_OTHERS, 0, &one,
                      model.Item(block.flagUid), 0);
  }
  return SMD_OK;
}

// Stores raw table values without range checks, flags or signals. Entries that cannot be located
// are skipped, so a table may name more than the model holds.
void CsmdExModel::loadInitTable(const T_SMD_INIT_TBL& table, bool backupToo) {
  CsmdModel& model = core_.Model();
  for (uint32_t i = 0; i < table.count; ++i) {
    const T_SMD_INIT_VALUE& entry = table.values[i];
    const T_SMD_ITEM* item = model.Item(entry.uid);
    uint32_t offset = 0;
    if (model.Locate(item, entry.channel, entry.index, &offset) < 0) continue;
    model.StoreAt(*item, offset, uint32_t(entry.value));
    // Locate vouches only for the working offset. A shorter image still gets the working value and
    // goes without the backup one.
    if (backupToo && offset + SMD_BACKUP_SHIFT + item->size <= model.ImageSize()) {
      model.StoreAt(*item, offset + SMD_BACKUP_SHIFT, uint32_t(entry.value));
    }
  }
}

// The order matters: the tables overwrite the defaults, the type rules build on the tables, and
// the game-effect backup is copied only once the rules have filled the slots.
void CsmdExModel::InitMixer() {
  CsmdModel& model = core_.Model();
  const T_SMD_DATASET& dataSet = model.DataSet();
  // 1. Every item's default in every element of every channel, and valid.
  for (uint16_t uid = 0; uid < SMD_ITEM_UID_MAX; ++uid) {
    const T_SMD_ITEM* item = model.Item(uid);
    if (item == nullptr) continue;
    const uint16_t channels = model.ChannelCount(*item);
    for (uint16_t channel = 0; channel < channels; ++channel) {
      for (uint16_t index = 0; index < smd_ElementCount(*item); ++index) {
        uint32_t offset = 0;
        // Only unsigned items receive their default. Items of other kinds keep what the image
        // holds but are still marked valid.
        if (item->kind == SMD_KIND_UNSIGNED && model.Locate(item, channel, index, &offset) >= 0) {
          model.StoreAt(*item, offset, uint32_t(item->def));
        }
      }
      model.SetValidFlg(uid, channel, true);
    }
  }
  // 2. to 5. The initial EQs and voices in both areas, the game effects in the working slots.
  loadInitTable(dataSet.micEqInit, true);
  loadInitTable(dataSet.monitorEqInit, true);
  loadInitTable(dataSet.presetVoiceInit, true);
  loadInitTable(dataSet.gameFxInit, false);
  // 6. The type rules load the binaural and game-effect values of each slot.
  static constexpr uint16_t typeItems[] = {SMD_UID_BinauralVRevType, SMD_UID_BinauralGRevType,
                                           SMD_UID_GameFxType};
  for (uint16_t slot = 0; slot < SMD_GAME_SLOTS; ++slot) {
    for (uint16_t uid : typeItems) {
      int32_t value = 0;
      if (model.GetValue(uid, slot, &value) < 0) continue;
      // Each type is written back unchanged. The force flag makes the write go on to the item's
      // relation, which an unchanged value would otherwise not reach, and task flags of 0 keep
      // SetFlg from waking any task.
      core_.SetItemData(SMD_FLG_CLAMP | SMD_FLG_FORCE, 0, 0, &value, model.Item(uid), slot);
    }
  }
  // 7. The game-effect slots into the backup area.
  for (uint32_t i = 0; i < smd_BackupBlockTblCount; ++i) {
    const T_SMD_BACKUP_BLOCK& block = smd_BackupBlockTbl[i];
    if (block.mask != SMD_BLOCK_GAMEFX) continue;
    const T_SMD_AREA area = smd_BackupBlockArea(dataSet, block);
    core_.BlkCopy(area.offset + SMD_BACKUP_SHIFT, area.offset, area.bytes);
  }
  // 8. The initial EQ names in both areas.
  loadInitTable(dataSet.micEqNameInit, true);
  loadInitTable(dataSet.monitorEqNameInit, true);
}
