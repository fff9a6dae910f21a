#pragma once
// Block data, backup blocks and the initialisation of a fresh image.

#include <ModelLib/CsmdCore.h>
#include <ModelLib/SmdBlocks.h>

class CsmdExModel {
 public:
  explicit CsmdExModel(CsmdCore& core) : core_(core) {}

  // Copies a block when size is the block's size: 0; another size
  // SMD_ERR_SIZE; unknown id SMD_ERR_ARGUMENT; a slot beyond the block's slots SMD_ERR.
  int32_t GetBlockData(uint32_t id, uint32_t size, uint8_t* buffer, uint16_t slot);
  // direction 0 restores the working blocks from their backups, any other saves them.
  int32_t SyncBackupBlockData(uint32_t mask, uint8_t direction);
  // Raises the dirty flag of every block in the mask that differs from its backup.
  int32_t CheckUpdateBlockData(uint32_t mask);
  void InitMixer();

 private:
  void copyBlock(const T_SMD_BACKUP_BLOCK& block, bool save);
  // Writes an initial table's elements into the working and, optionally, the backup area.
  void loadInitTable(const T_SMD_INIT_TBL& table, bool backupToo);
  void restoreButtonRules();
  void restoreLinkRule();
  void switchOff(uint16_t uid);

  CsmdCore& core_;
};
