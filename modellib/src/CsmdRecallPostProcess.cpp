/*
 * Adjusts the image after a recall. For data below the EQ version, the old EQ bands are rewritten
 * into the newer per-band items, with frequency indexes turned into hertz. The reverb type of
 * factory game effects and the linked streaming levels are then handled for any version. Reads and
 * writes of values go mainly through get and put, which choose the working or the backup copy of
 * an item. Changes to working items are also marked and added to the caller's task and detail
 * masks, while backup copies change without marks.
 */
#include <ModelLib/CsmdLib.h>
#include <ModelLib/CsmdModel.h>
#include <ModelLib/CsmdRecallPostProcess.h>
#include <ModelLib/SmdFileLists.h>
#include <ModelLib/SmdRuleTables.h>
#include <ModelLib/SmdRules.h>
#include <ModelLib/SmdUid.h>

#include <cstring>
#include <iterator>

namespace {

// The hertz of the old EQs' frequency indexes.
constexpr int32_t hFreqMigrationTable[] = {
    16,    17,    18,    19,    20,    21,    22,    23,    25,    26,    28,    30,    31,   33,
    35,    37,    40,    42,    45,    47,    50,    53,    56,    60,    63,    67,    71,   75,
    80,    85,    90,    95,    100,   106,   112,   118,   125,   132,   140,   150,   160,  170,
    180,   190,   200,   212,   224,   236,   250,   265,   280,   300,   315,   335,   355,  375,
    400,   425,   450,   475,   500,   530,   560,   600,   630,   670,   710,   750,   800,  850,
    900,   950,   1000,  1060,  1120,  1180,  1250,  1320,  1400,  1500,  1600,  1700,  1800, 1900,
    2000,  2120,  2240,  2360,  2500,  2650,  2800,  3000,  3150,  3350,  3550,  3750,  4000, 4250,
    4500,  4750,  5000,  5300,  5600,  6000,  6300,  6700,  7100,  7500,  8000,  8500,  9000, 9500,
    10000, 10600, 11200, 11800, 12500, 13200, 14000, 15000, 16000, 17000, 18000, 19000, 20000};
// A stored index is a position in this table, so a lost or added entry would shift those after it;
// the count check catches that at build time.
static_assert(std::size(hFreqMigrationTable) == 125);

// Index 0 gives 16 and index 124 gives 20000. An index outside the table, such as -1 or 125, falls
// back to 1000.
int32_t hertz(int32_t index) {
  return index >= 0 && index < int32_t(std::size(hFreqMigrationTable)) ? hFreqMigrationTable[index]
                                                                       : 1000;
}

constexpr uint16_t kNone = SMD_NO_ALIAS;
// Written as the gain of new bands that have no old band to copy from.
constexpr int32_t kNeutralGain = 180;
constexpr int32_t kNeutralGameQuality = 42;

// The factory game effects whose binaural reverb type 1 became type 2.
constexpr const char* kFactoryEffects[] = {"Engage-C", "Engage-R",  "Engage-M", "Search",
                                           "Dramatic", "Immersive", "Music",    "Relax"};
constexpr int32_t kOldReverbType = 1;
constexpr int32_t kNewReverbType = 2;

}  // namespace

// The value starts at 0, so an item that cannot be located reads as 0.
int32_t CsmdRecallPostProcess::get(uint16_t uid, uint16_t channel, bool backup) {
  int32_t value = 0;
  model_.GetValue(backup ? smd_BackupUid(uid) : uid, channel, &value);
  return value;
}

// The clamp uses the range of the target item, which matters when an old value is wider than the
// new item allows. A uid without an item is skipped.
void CsmdRecallPostProcess::put(uint16_t uid, uint16_t channel, bool backup, int32_t value) {
  const uint16_t target = backup ? smd_BackupUid(uid) : uid;
  const T_SMD_ITEM* item = model_.Item(target);
  if (item == nullptr) return;
  model_.PutValue(target, channel, CsmdLib::PrmClip(value, item->min, item->max));
}

// Relies on the uids of the range being consecutive. Tasks in excluded_ are left out of the marks.
void CsmdRecallPostProcess::markRange(uint16_t first, uint16_t count, uint16_t channel) {
  for (uint16_t uid = first; uid < first + count; ++uid) {
    model_.MarkItemTasks(uid, channel, SMD_TASKS_BLOCK & ~excluded_);
  }
}

// Each member of NewEq is the uid of band 0, and the other bands follow it, so the gain of band 2
// is to.gain + 2. Values are copied as they are, except the frequency, which goes from index to
// hertz: index 20 becomes 50. Where the new EQ has a shape, it is written as 0 if the old band has
// none or keepShape is false.
void CsmdRecallPostProcess::copyBand(const OldBand& from, const NewEq& to, int band, uint16_t slot,
                                     bool backup, bool keepShape) {
  put(uint16_t(to.onf + band), slot, backup, get(from.onf, slot, backup));
  if (to.shape != kNone) {
    const int32_t shape = keepShape && from.shape != kNone ? get(from.shape, slot, backup) : 0;
    put(uint16_t(to.shape + band), slot, backup, shape);
  }
  put(uint16_t(to.gain + band), slot, backup, get(from.gain, slot, backup));
  put(uint16_t(to.freq + band), slot, backup, hertz(get(from.freq, slot, backup)));
  put(uint16_t(to.qual + band), slot, backup, get(from.qual, slot, backup));
}

// Fills a band that has no old counterpart. It is written with on-value 1, so it is the gain that
// has to keep it neutral.
void CsmdRecallPostProcess::neutralBand(const NewEq& to, int band, uint16_t slot, bool backup,
                                        int32_t hz, int32_t quality) {
  put(uint16_t(to.onf + band), slot, backup, 1);
  if (to.shape != kNone) put(uint16_t(to.shape + band), slot, backup, 0);
  put(uint16_t(to.gain + band), slot, backup, kNeutralGain);
  put(uint16_t(to.freq + band), slot, backup, hz);
  put(uint16_t(to.qual + band), slot, backup, quality);
}

// Spreads three old bands over four new ones: low to 0, middle to 1, high to 3. Band 2 has no
// source and is filled as neutral at 2500 hertz.
void CsmdRecallPostProcess::migrateMicEq(bool backup) {
  static constexpr OldBand hi{SMD_UID_MicEqHiOnf, SMD_UID_MicEqHiShape, SMD_UID_MicEqHiGain,
                              SMD_UID_MicEqHiFreq, SMD_UID_MicEqHiQual};
  static constexpr OldBand md{SMD_UID_MicEqMdOnf, kNone, SMD_UID_MicEqMdGain, SMD_UID_MicEqMdFreq,
                              SMD_UID_MicEqMdQual};
  static constexpr OldBand lo{SMD_UID_MicEqLoOnf, SMD_UID_MicEqLoShape, SMD_UID_MicEqLoGain,
                              SMD_UID_MicEqLoFreq, SMD_UID_MicEqLoQual};
  static constexpr NewEq eq{SMD_UID_MicEqV21Onf, SMD_UID_MicEqV21Shape, SMD_UID_MicEqV21G,
                            SMD_UID_MicEqV21F, SMD_UID_MicEqV21Q};
  copyBand(lo, eq, 0, 0, backup, true);
  copyBand(md, eq, 1, 0, backup, false);
  neutralBand(eq, 2, 0, backup, 2500, 12);
  copyBand(hi, eq, 3, 0, backup, true);
}

// The four old bands map one to one, from low to high, so no neutral band is needed.
void CsmdRecallPostProcess::migrateMonitorEq(bool backup) {
  static constexpr OldBand hi{SMD_UID_MonitorEqHiOnf, SMD_UID_MonitorEqHiShape,
                              SMD_UID_MonitorEqHiGain, SMD_UID_MonitorEqHiFreq,
                              SMD_UID_MonitorEqHiQual};
  static constexpr OldBand mh{SMD_UID_MonitorEqMhOnf, kNone, SMD_UID_MonitorEqMhGain,
                              SMD_UID_MonitorEqMhFreq, SMD_UID_MonitorEqMhQual};
  static constexpr OldBand ml{SMD_UID_MonitorEqMlOnf, kNone, SMD_UID_MonitorEqMlGain,
                              SMD_UID_MonitorEqMlFreq, SMD_UID_MonitorEqMlQual};
  static constexpr OldBand lo{SMD_UID_MonitorEqLoOnf, SMD_UID_MonitorEqLoShape,
                              SMD_UID_MonitorEqLoGain, SMD_UID_MonitorEqLoFreq,
                              SMD_UID_MonitorEqLoQual};
  static constexpr NewEq eq{SMD_UID_MonitorEqV21Onf, SMD_UID_MonitorEqV21Shape,
                            SMD_UID_MonitorEqV21G, SMD_UID_MonitorEqV21F, SMD_UID_MonitorEqV21Q};
  copyBand(lo, eq, 0, 0, backup, true);
  copyBand(ml, eq, 1, 0, backup, false);
  copyBand(mh, eq, 2, 0, backup, false);
  copyBand(hi, eq, 3, 0, backup, true);
}

// Spreads four old bands over ten. The new bands have no shape item, so the old low and high
// shapes decide the position instead: shape 1 puts the band at the outer edge, 0 or 9, and another
// shape puts it one place further in, 1 or 8. The place left free is filled as neutral.
void CsmdRecallPostProcess::migrateGameEq(uint16_t slot, bool backup) {
  static constexpr OldBand hi{SMD_UID_GameEqTotalHiOnf, SMD_UID_GameEqTotalHiShape,
                              SMD_UID_GameEqTotalHiGain, SMD_UID_GameEqTotalHiFreq,
                              SMD_UID_GameEqTotalHiQual};
  static constexpr OldBand mh{SMD_UID_GameEqTotalMhOnf, kNone, SMD_UID_GameEqTotalMhGain,
                              SMD_UID_GameEqTotalMhFreq, SMD_UID_GameEqTotalMhQual};
  static constexpr OldBand ml{SMD_UID_GameEqTotalMlOnf, kNone, SMD_UID_GameEqTotalMlGain,
                              SMD_UID_GameEqTotalMlFreq, SMD_UID_GameEqTotalMlQual};
  static constexpr OldBand lo{SMD_UID_GameEqTotalLoOnf, SMD_UID_GameEqTotalLoShape,
                              SMD_UID_GameEqTotalLoGain, SMD_UID_GameEqTotalLoFreq,
                              SMD_UID_GameEqTotalLoQual};
  static constexpr NewEq eq{SMD_UID_GameEqV21Onf, kNone, SMD_UID_GameEqV21G, SMD_UID_GameEqV21F,
                            SMD_UID_GameEqV21Q};
  const int32_t q = kNeutralGameQuality;
  // With shape 1 and frequency index 20, band 0 gets 50 hertz and band 1 is neutral at 63. With
  // shape 0, band 0 is neutral at 31 and band 1 gets the 50 hertz.
  if (get(lo.shape, slot, backup) == 1) {
    copyBand(lo, eq, 0, slot, backup, false);
    neutralBand(eq, 1, slot, backup, 63, q);
  } else {
    neutralBand(eq, 0, slot, backup, 31, q);
    copyBand(lo, eq, 1, slot, backup, false);
  }
  neutralBand(eq, 2, slot, backup, 125, q);
  copyBand(ml, eq, 3, slot, backup, false);
  neutralBand(eq, 4, slot, backup, 500, q);
  neutralBand(eq, 5, slot, backup, 1000, q);
  copyBand(mh, eq, 6, slot, backup, false);
  neutralBand(eq, 7, slot, backup, 4000, q);
  // Mirrors the low end: shape 1 leaves band 8 neutral at 8000 hertz and moves the old high band
  // to 9.
  if (get(hi.shape, slot, backup) == 1) {
    neutralBand(eq, 8, slot, backup, 8000, q);
    copyBand(hi, eq, 9, slot, backup, false);
  } else {
    copyBand(hi, eq, 8, slot, backup, false);
    neutralBand(eq, 9, slot, backup, 16000, q);
  }
}

// The type test comes first and also makes the fix repeatable: once the type is 2, the slot no
// longer qualifies.
bool CsmdRecallPostProcess::isFactoryEffectWithOldReverb(uint16_t slot, bool backup) {
  if (get(SMD_UID_BinauralVRevType, slot, backup) != kOldReverbType) return false;
  const uint16_t working = SMD_UID_GameEffectName;
  const T_SMD_ITEM* item = model_.Item(backup ? smd_BackupUid(working) : working);
  if (item == nullptr) return false;
  uint32_t first = 0;
  uint32_t last = 0;
  const uint16_t lastIndex = uint16_t(smd_ElementCount(*item) - 1);
  // Both ends of the name are located before the image is read directly, so the comparison stays
  // within the item's elements.
  if (model_.Locate(item, slot, 0, &first) < 0 || model_.Locate(item, slot, lastIndex, &last) < 0) {
    return false;
  }
  const char* name = reinterpret_cast<const char*>(model_.Image() + first);
  // Counts bytes from the first element to the last, both included: offsets 100 and 115 give 16.
  // This fits elements of one byte.
  const size_t bytes = last - first + 1;
  // The first element has to be 1; the text to compare begins at the second.
  if (name[0] != 1) return false;
  for (const char* effect : kFactoryEffects) {
    const size_t length = std::strlen(effect);
    // The strict comparison leaves room for that first element: an effect of 8 characters needs at
    // least 9 bytes.
    if (length < bytes && std::memcmp(name + 1, effect, length) == 0) return true;
  }
  return false;
}

void CsmdRecallPostProcess::fixBinauralReverb(uint16_t slot, bool backup, uint32_t* tasks,
                                              uint32_t* details) {
  if (!isFactoryEffectWithOldReverb(slot, backup)) return;
  put(SMD_UID_BinauralVRevType, slot, backup, kNewReverbType);
  // The type doubles as the row number, so row 2 of the table supplies the values that go with the
  // new type.
  model_.LoadRow(smd_VoiceBinrRevTypeTable, kNewReverbType, slot, backup);
  // The marks and masks below concern the working copy alone.
  if (backup) return;
  // The type changed too, so its observers hear of it along with the loaded values.
  markRange(SMD_UID_BinauralVRevType, 1, slot);
  markRange(smd_VoiceBinrRevTypeTable.firstUid, smd_VoiceBinrRevTypeTable.itemCount, slot);
  model_.MarkChChg(SMD_STR_GAME, slot);
  *tasks |= SMD_TASKS_BLOCK;
  *details |= SMD_DETAIL_BINAURAL;
}

// The channel narrows only the game EQ migration; the mic and monitor EQs use channel 0. Bits are
// added to *tasks and *details and never cleared, so the caller sets their starting values.
void CsmdRecallPostProcess::Run(int32_t version, uint32_t migrationMask, uint16_t channel,
                                uint32_t* tasks, uint32_t* details) {
  if (version < kEqVersion) {
    if (migrationMask & kMicEq) {
      migrateMicEq(false);
      // The range runs from the EQ's first uid through its last, both included, hence the + 1; it
      // covers the new bands only while their uids stay contiguous.
      markRange(SMD_UID_MicEqV21Onf, SMD_UID_MicEqV24Q - SMD_UID_MicEqV21Onf + 1, 0);
      *tasks |= SMD_TASKS_BLOCK;
      *details |= SMD_DETAIL_MIC;
    }
    if (migrationMask & kMicEqBackup) migrateMicEq(true);
    for (uint16_t slot = 0; slot < SMD_GAME_SLOTS; ++slot) {
      // A recall into slot 1 migrates slot 1 alone, while SMD_ALL_CHANNELS lets every slot
      // through.
      if (channel != SMD_ALL_CHANNELS && channel != slot) continue;
      if (migrationMask & kGameEq) {
        migrateGameEq(slot, false);
        markRange(SMD_UID_GameEqV21Onf, SMD_UID_GameEqV210Q - SMD_UID_GameEqV21Onf + 1, slot);
        model_.MarkChChg(SMD_STR_GAME, slot);
        *tasks |= SMD_TASKS_BLOCK;
        *details |= SMD_DETAIL_GAMEFX;
      }
      if (migrationMask & kGameEqBackup) migrateGameEq(slot, true);
    }
    if (migrationMask & kMonitorEq) {
      migrateMonitorEq(false);
      markRange(SMD_UID_MonitorEqV21Onf, SMD_UID_MonitorEqV24Q - SMD_UID_MonitorEqV21Onf + 1, 0);
      *tasks |= SMD_TASKS_BLOCK;
      *details |= SMD_DETAIL_MONITOR;
    }
    if (migrationMask & kMonitorEqBackup) migrateMonitorEq(true);
  }
  // Visits all slots whatever the version, mask or channel, because the stored type and name
  // themselves decide whether a slot needs the change.
  for (uint16_t slot = 0; slot < SMD_GAME_SLOTS; ++slot) {
    fixBinauralReverb(slot, false, tasks, details);
    fixBinauralReverb(slot, true, tasks, details);
  }
  // Comes after the migrations. A link for which smd_FollowMonitorLevel answers false adds neither
  // marks nor mask bits.
  for (const T_SMD_STREAMING_LINK& link : smd_StreamingLinkTbl) {
    if (!smd_FollowMonitorLevel(model_, link)) continue;
    model_.MarkItemTasks(link.streaming, 0, SMD_TASKS_BLOCK & ~excluded_);
    *tasks |= SMD_TASKS_BLOCK;
    *details |= SMD_DETAIL_STREAMING;
  }
}
