#pragma once
// The blocks of the image: what GetBlockData hands out, and the five blocks
// that keep a backup copy with a block dirty flag. Areas are named by their
// first and last item, so they follow the item table.

#include <ModelLib/SmdTypes.h>

constexpr uint32_t SMD_BLOCK_WHOLE_IMAGE = 0xFFFFFF;

struct T_SMD_BLOCK {
  uint32_t id;
  uint16_t firstUid;
  uint16_t lastUid;
  uint16_t slots;  // preset-voice or game-effect slots; 1 for the others
};

struct T_SMD_BACKUP_BLOCK {
  uint32_t mask;
  uint16_t firstUid;
  uint16_t lastUid;
  uint16_t repeat;    // consecutive slots the copy spans
  uint16_t extraUid;  // one more item the copy carries, or SMD_NO_ALIAS
  uint16_t flagUid;   // the block dirty flag item
  uint32_t detailBit;
};

struct T_SMD_AREA {
  uint32_t offset;
  uint32_t bytes;
};

// GetBlockData ids; SMD_BLOCK_WHOLE_IMAGE is the whole image.
extern const T_SMD_BLOCK smd_BlockTbl[];
extern const uint32_t smd_BlockTblCount;
// In the order the block operations walk them.
extern const T_SMD_BACKUP_BLOCK smd_BackupBlockTbl[];
extern const uint32_t smd_BackupBlockTblCount;

// From the first byte of the first item to the last byte of the last one.
T_SMD_AREA smd_ItemSpan(const T_SMD_DATASET& dataSet, uint16_t firstUid, uint16_t lastUid);
// The working area of a backed-up block (without its extra item).
T_SMD_AREA smd_BackupBlockArea(const T_SMD_DATASET& dataSet, const T_SMD_BACKUP_BLOCK& block);
