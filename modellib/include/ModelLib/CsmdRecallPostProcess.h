#pragma once
// What a chunk-file recall does after the values are in: the EQ migrations of
// files older than the current version, the binaural reverb fix of the factory
// game effects and the streaming links.

#include <ModelLib/SmdTypes.h>

class CsmdModel;

class CsmdRecallPostProcess {
 public:
  // Migration mask bits.
  static constexpr uint32_t kMicEq = 0x1;
  static constexpr uint32_t kMicEqBackup = 0x2;
  static constexpr uint32_t kGameEq = 0x4;
  static constexpr uint32_t kGameEqBackup = 0x8;
  static constexpr uint32_t kMonitorEq = 0x10;
  static constexpr uint32_t kMonitorEqBackup = 0x20;
  // Files of this version and later carry the four- and ten-band EQs themselves.
  static constexpr int32_t kEqVersion = 10202;

  CsmdRecallPostProcess(CsmdModel& model, uint32_t excluded) : model_(model), excluded_(excluded) {}

  // Task and detail bits of what it changed are ORed into tasks and details.
  void Run(int32_t version, uint32_t migrationMask, uint16_t channel, uint32_t* tasks,
           uint32_t* details);

 private:
  // Old EQ band: on, shape (SMD_NO_ALIAS when it has none), gain, frequency index, quality.
  struct OldBand {
    uint16_t onf, shape, gain, freq, qual;
  };
  // New band k of an EQ whose on switches, shapes, gains, frequencies and
  // qualities each run in consecutive uids.
  struct NewEq {
    uint16_t onf, shape, gain, freq, qual;
  };

  void migrateMicEq(bool backup);
  void migrateMonitorEq(bool backup);
  void migrateGameEq(uint16_t slot, bool backup);
  void copyBand(const OldBand& from, const NewEq& to, int band, uint16_t slot, bool backup,
                bool keepShape);
  void neutralBand(const NewEq& to, int band, uint16_t slot, bool backup, int32_t hertz,
                   int32_t quality);
  void fixBinauralReverb(uint16_t slot, bool backup, uint32_t* tasks, uint32_t* details);
  bool isFactoryEffectWithOldReverb(uint16_t slot, bool backup);
  void markRange(uint16_t first, uint16_t count, uint16_t channel);

  int32_t get(uint16_t uid, uint16_t channel, bool backup);
  // Stores the value clipped to the item's range.
  void put(uint16_t uid, uint16_t channel, bool backup, int32_t value);

  CsmdModel& model_;
  uint32_t excluded_;
};
