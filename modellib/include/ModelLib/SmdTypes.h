#pragma once
// Records and result codes of the mixer parameter memory engine.

#include <ModelLib/SmdLayout.h>

#include <cstdint>

// SmdLayout.h (generated from modellib/data/layout.csv) gives the image size, the
// backup shift, the uid numbering, the channel structures and the channel limit.
constexpr uint16_t SMD_ALL_CHANNELS = 0xFFFF;
constexpr uint16_t SMD_NO_ALIAS = 0xFFFF;
constexpr int32_t SMD_CHUNK_VERSION = 10202;

constexpr int32_t SMD_OK = 0;
constexpr int32_t SMD_ERR = int32_t(0x80000000);  // channel, index, range, structure
constexpr int32_t SMD_ERR_SIZE = int32_t(0x80000001);
constexpr int32_t SMD_ERR_ABOVE_MAX = int32_t(0x80000002);
constexpr int32_t SMD_ERR_BELOW_MIN = int32_t(0x80000003);
// An argument the operation cannot take: a null pointer, an unknown property or block id.
constexpr int32_t SMD_ERR_ARGUMENT = int32_t(0x80000005);
constexpr int32_t SMD_ERR_STORAGE = int32_t(0x80000007);
constexpr int32_t SMD_ERR_FAIL = int32_t(0x80000008);
// Chunk-file recall: a chunk is missing; a uid of an old file has no item; the content
// is malformed (bad marker, size byte, truncated format or data body).
constexpr int32_t SMD_ERR_NO_CHUNK = int32_t(0x80000009);
constexpr int32_t SMD_ERR_FILE_UID = int32_t(0x8000000A);
constexpr int32_t SMD_ERR_FILE_FORMAT = int32_t(0x8000000B);
// A recall whose post-processing changed something.
constexpr int32_t SMD_RECALL_CHANGED = 12;
// Results of a clamped value computation.
constexpr int32_t SMD_CLAMPED_MAX = 2;
constexpr int32_t SMD_CLAMPED_MIN = 3;

// Write flags of SetItemData.
constexpr uint16_t SMD_FLG_CLAMP = 0x1;
constexpr uint16_t SMD_FLG_RELATIVE = 0x2;
constexpr uint16_t SMD_FLG_FORCE = 0x4;
// Task flags: bit 1 the engine's own task sees the change, bit 2 the other tasks.
constexpr uint16_t SMD_TASKFLG_OWN = 0x2;
constexpr uint16_t SMD_TASKFLG_OTHERS = 0x4;

constexpr uint32_t SMD_TASK_OBSERVER = 4;
constexpr uint32_t SMD_TASK_ENGINE = 5;
constexpr uint32_t SMD_TASK_EDITOR = 6;
constexpr uint32_t SMD_TASKS_ALL = 0x570;    // tasks 4, 5, 6, 8, 10
constexpr uint32_t SMD_TASKS_BLOCK = 0x170;  // tasks 4, 5, 6, 8
constexpr uint32_t SMD_TASKBIT_EDITOR = 1u << SMD_TASK_EDITOR;

// Detail bits (one group of items each); a block id names the same bits.
constexpr uint32_t SMD_DETAIL_MICFX_PANEL = 0x4;
constexpr uint32_t SMD_DETAIL_GAMEFX_PANEL = 0x8;
constexpr uint32_t SMD_DETAIL_MIC = 0x100;
constexpr uint32_t SMD_DETAIL_MONITOR = 0x200;
constexpr uint32_t SMD_DETAIL_STREAMING = 0x400;
constexpr uint32_t SMD_DETAIL_SE = 0x20000;
constexpr uint32_t SMD_DETAIL_ECHO = 0x40000;
constexpr uint32_t SMD_DETAIL_BINAURAL = 0x200000;
constexpr uint32_t SMD_DETAIL_GAMEFX = 0x400000;
constexpr uint32_t SMD_BLOCK_MICFX = 0xFF000;
constexpr uint32_t SMD_BLOCK_GAMEFX = 0xF00000;
constexpr uint32_t SMD_BLOCK_STREAMING = SMD_DETAIL_STREAMING;

enum : uint8_t { SMD_KIND_SIGNED = 0, SMD_KIND_UNSIGNED = 1, SMD_KIND_BITPATTERN = 2 };
constexpr uint16_t SMD_COUNT_ARRAY = 0x8000;

// One parameter item. The location is an offset into the image: the engine
// addresses items by offset rather than by an address inside a reference image.
struct T_SMD_ITEM {
  uint16_t uid;
  uint16_t aliasUid;
  uint8_t size;
  uint8_t kind;
  uint16_t count;  // bit 15: array of (count & 0x7FFF) elements
  uint16_t strId;  // channel structure, 0 for one channel
  uint32_t relation;
  uint32_t taskMask;
  uint32_t detailMask;
  int32_t max;
  int32_t min;
  int32_t def;
  uint32_t location;
  const char* name;
};

constexpr uint16_t smd_ElementCount(const T_SMD_ITEM& item) {
  return (item.count & SMD_COUNT_ARRAY) ? uint16_t(item.count & 0x7FFF) : 1;
}

// A channel structure as the data set defines it; the engine copies it into
// T_SMD_STRARY rows with their change-assign bitmaps.
struct T_SMD_STRARY_DEF {
  uint16_t id;
  uint16_t chNum;
  uint32_t stride;
};

constexpr uint32_t SMD_BLOCK_ASSIGN_TASKS = 2;  // task 4 uses bitmap 0, task 5 bitmap 1
constexpr uint32_t SMD_BITMAP_BYTES_MAX = (SMD_CHANNELS_MAX / 32) * 4 + 4;

struct T_SMD_STRARY {
  uint16_t id;
  uint16_t chNum;
  uint32_t stride;
  uint8_t* chgAsgn;  // SMD_BLOCK_ASSIGN_TASKS bitmaps of bitmapBytes each
  uint32_t bitmapBytes;
};

// One element written by InitMixer from an initial table.
struct T_SMD_INIT_VALUE {
  uint16_t uid;
  uint16_t channel;
  uint16_t index;
  int32_t value;
};

struct T_SMD_INIT_TBL {
  const T_SMD_INIT_VALUE* values;
  uint32_t count;
};

// Everything that makes the engine a model of one mixer.
struct T_SMD_DATASET {
  const char* modelName;
  uint16_t modelNumber;
  const T_SMD_ITEM* const* itemTbl;  // sup_mixer_smdItemTbl: SMD_ITEM_UID_MAX entries, null = empty
  const uint8_t* realTimeDirtyFlagTbl;  // sup_mixer_realTimeDirtyFlagTbl: SMD_ITEM_UID_MAX entries
  const T_SMD_STRARY_DEF* strAryTbl;    // smdStrAryTbl, ended by id 0
  T_SMD_INIT_TBL micEqInit;             // smd_MicEqInitTbl
  T_SMD_INIT_TBL monitorEqInit;         // smd_MonitorEqInitTbl
  T_SMD_INIT_TBL micEqNameInit;         // smd_MicEqNameInitTbl
  T_SMD_INIT_TBL monitorEqNameInit;     // smd_MonitorEqNameInitTbl
  T_SMD_INIT_TBL presetVoiceInit;       // smd_PresetVoiceInitTbl
  T_SMD_INIT_TBL gameFxInit;            // smd_GameFxInitTbl
};

// A record of SetItemCollectedData; a list ends with uid 0xFFFF.
struct T_SMD_PRMINFO {
  uint16_t uid;
  uint16_t index;
  int32_t value;
  uint16_t channel;
};

typedef void (*T_SMD_MODEL_CALLBACK)(void* context);
