/*
 * Tables that tie block ids to runs of items, and the arithmetic that turns such a run into a byte
 * area of the image. A row names just its first and last uid, so the placement of items in the
 * image decides what the block contains. The backup rows also name a flag item, which the model
 * looks up when it is constructed.
 */
#include <ModelLib/SmdBlocks.h>
#include <ModelLib/SmdUid.h>

// Ids are bit masks, and some rows join others: 0xF00000 runs from the first item of 0x100000 to
// the last item of 0x400000.
const T_SMD_BLOCK smd_BlockTbl[] = {
    {0x1, SMD_UID_HdmiSelect, SMD_UID_ToPcMuteStreaming, 1},
    {0x2, SMD_UID_MicP48V, SMD_UID_DirtyFlagMic, 1},
    {0x4, SMD_UID_PresetVoiceOnf1, SMD_UID_DirtyFlagMicFx, 1},
    {0x8, SMD_UID_GameEffectOnfa, SMD_UID_DirtyFlagGameFx, 1},
    {0x10, SMD_UID_MonitorSelect, SMD_UID_DirtyFlagMonitor, 1},
    {0x20, SMD_UID_StreamingMode, SMD_UID_DirtyFlagStreaming, 1},
    {0xFF, SMD_UID_MicP48V, SMD_UID_ToPcMuteStreaming, 1},
    {0x100, SMD_UID_MicGateOnf, SMD_UID_MicLimiterOutgain, 1},
    {0x200, SMD_UID_MicMonitorLevel, SMD_UID_MonitorEqName, 1},
    {0x400, SMD_UID_StreamingGameLevel, SMD_UID_StreamingMicLink, 1},
    {0x1000, SMD_UID_MicEffectButtonFunc1, SMD_UID_MicEffectButtonFunc3, 1},
    {0x2000, SMD_UID_PresetVoiceName, SMD_UID_VoiceTcLoQual, 2},
    {0x20000, SMD_UID_SeLevel, SMD_UID_SeWaveform, 1},
    {0x40000, SMD_UID_EchoStereo, SMD_UID_EchoLpf, 1},
    {0xFF000, SMD_UID_MicEffectButtonFunc1, SMD_UID_EchoLpf, 1},
    {0x100000, SMD_UID_GameEffectName, SMD_UID_GameEffectName, 3},
    {0x200000, SMD_UID_BinauralVOnf, SMD_UID_BinauralGRevErLpf, 3},
    {0x400000, SMD_UID_GameFxOnf, SMD_UID_GameEqV210Q, 3},
    {0xF00000, SMD_UID_GameEffectName, SMD_UID_GameEqV210Q, 3},
    {SMD_BLOCK_WHOLE_IMAGE, 0, 0, 1},
};
const uint32_t smd_BlockTblCount = sizeof(smd_BlockTbl) / sizeof(smd_BlockTbl[0]);

// The mask holds the detail bits that concern the block; the last two columns are its flag item
// and that flag's own detail bit.
const T_SMD_BACKUP_BLOCK smd_BackupBlockTbl[] = {
    {0x100, SMD_UID_MicGateOnf, SMD_UID_MicLimiterOutgain, 1, SMD_NO_ALIAS, SMD_UID_DirtyFlagMic,
     0x2},
    {0xFF000, SMD_UID_MicEffectButtonFunc1, SMD_UID_EchoLpf, 1, SMD_NO_ALIAS,
     SMD_UID_DirtyFlagMicFx, 0x4},
    {0xF00000, SMD_UID_GameEffectName, SMD_UID_GameEqV210Q, 3, SMD_UID_CurrentGameEffectButton,
     SMD_UID_DirtyFlagGameFx, 0x8},
    {0x200, SMD_UID_MicMonitorLevel, SMD_UID_MonitorEqName, 1, SMD_NO_ALIAS,
     SMD_UID_DirtyFlagMonitor, 0x10},
    {0x400, SMD_UID_StreamingGameLevel, SMD_UID_StreamingMicLink, 1, SMD_NO_ALIAS,
     SMD_UID_DirtyFlagStreaming, 0x20},
};
const uint32_t smd_BackupBlockTblCount = sizeof(smd_BackupBlockTbl) / sizeof(smd_BackupBlockTbl[0]);

// Both uids need an item, and the last must not lie before the first, or the unsigned difference
// wraps. A first item at 100 and a last at 120 with 4 elements of size 2 end at 128, giving 28
// bytes.
T_SMD_AREA smd_ItemSpan(const T_SMD_DATASET& dataSet, uint16_t firstUid, uint16_t lastUid) {
  const T_SMD_ITEM& first = *dataSet.itemTbl[firstUid];
  const T_SMD_ITEM& last = *dataSet.itemTbl[lastUid];
  const uint32_t end = last.location + uint32_t(last.size) * smd_ElementCount(last);
  return {first.location, end - first.location};
}

// Multiplies the span of one copy, so 28 bytes repeated 3 times give 84; this needs the copies to
// lie back to back.
T_SMD_AREA smd_BackupBlockArea(const T_SMD_DATASET& dataSet, const T_SMD_BACKUP_BLOCK& block) {
  T_SMD_AREA area = smd_ItemSpan(dataSet, block.firstUid, block.lastUid);
  area.bytes *= block.repeat;
  return area;
}
