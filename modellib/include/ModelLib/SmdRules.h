#pragma once
// Linked-parameter rules: after an item changes, the rules its relation mask
// selects write the dependent items straight into the image and mark them.

#include <ModelLib/SmdTypes.h>

class CsmdModel;

struct T_SMD_RELATION_ARG {
  uint16_t flags;
  uint16_t index;
  const T_SMD_ITEM* item;  // the changed item
  int32_t oldValue;
  int32_t newValue;
  uint16_t channel;
  uint32_t excluded;  // tasks that get no mark
  bool fromFile;      // set while a chunk file is recalled
  CsmdModel* model;   // image, dirty words, descriptors
};

// 0, or SMD_ERR for an argument the rule cannot handle; task and detail bits out.
typedef int32_t (*T_SMD_RULE)(const T_SMD_RELATION_ARG& arg, uint32_t* tasks, uint32_t* details);

struct T_SMD_RELATION {
  uint32_t mask;
  T_SMD_RULE rule;
};

struct T_SMD_SPECIAL_RELATION {
  const T_SMD_ITEM* item;
  T_SMD_RULE rule;
};

// Rows in the order they run, ended by mask 0.
extern const T_SMD_RELATION smdRelationTbl[];
// Searched for relation mask 0xFFFFFFFF, ended by a null item; empty in these models.
extern const T_SMD_SPECIAL_RELATION smdSpecialRelationTbl[];

// A streaming level that follows its monitor level while linked; in the order
// a restore of the streaming block walks them.
struct T_SMD_STREAMING_LINK {
  uint16_t link;
  uint16_t streaming;
  uint16_t monitor;
};
constexpr uint32_t SMD_STREAMING_LINKS = 3;
extern const T_SMD_STREAMING_LINK smd_StreamingLinkTbl[SMD_STREAMING_LINKS];

// Copies the monitor level into the streaming level when the link is on and
// they differ; true when it did.
bool smd_FollowMonitorLevel(CsmdModel& model, const T_SMD_STREAMING_LINK& link);

extern "C" {

int32_t smd_SetPrmRelGateLevel(const T_SMD_RELATION_ARG&, uint32_t*, uint32_t*);
int32_t smd_SetPrmRelCompLevel(const T_SMD_RELATION_ARG&, uint32_t*, uint32_t*);
int32_t smd_SetPrmRelLimiterLevel(const T_SMD_RELATION_ARG&, uint32_t*, uint32_t*);
int32_t smd_SetPrmRelPresetVoiceOnf(const T_SMD_RELATION_ARG&, uint32_t*, uint32_t*);
int32_t smd_SetPrmRelGameFxOnf(const T_SMD_RELATION_ARG&, uint32_t*, uint32_t*);
int32_t smd_SetPrmRelSeLevel(const T_SMD_RELATION_ARG&, uint32_t*, uint32_t*);
int32_t smd_SetPrmRelEchoTime(const T_SMD_RELATION_ARG&, uint32_t*, uint32_t*);
int32_t smd_SetPrmRelVoiceBinrRevType(const T_SMD_RELATION_ARG&, uint32_t*, uint32_t*);
int32_t smd_SetPrmRelGameBinrRevType(const T_SMD_RELATION_ARG&, uint32_t*, uint32_t*);
int32_t smd_SetPrmRelGameFxType(const T_SMD_RELATION_ARG&, uint32_t*, uint32_t*);
int32_t smd_SetPrmRelMicEffectButtonFunc(const T_SMD_RELATION_ARG&, uint32_t*, uint32_t*);
int32_t smd_SetPrmRelSeOnf(const T_SMD_RELATION_ARG&, uint32_t*, uint32_t*);
int32_t smd_SetPrmRelMonitorLevel(const T_SMD_RELATION_ARG&, uint32_t*, uint32_t*);
int32_t smd_SetPrmRelCurrentGameEffectButton(const T_SMD_RELATION_ARG&, uint32_t*, uint32_t*);

}  // extern "C"
