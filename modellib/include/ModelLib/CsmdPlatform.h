#pragma once
// Platform layer of the engine: task identifiers, the per-task sub-flag words
// and the memory-access lock. The engine's owner serialises every call, so the
// lock and the task events are empty operations.

#include <cstdint>

class CsmdPlatform {
 public:
  static constexpr uint32_t GetTaskId() { return 5; }

  void EntryKeyInf(uint32_t key) { key_ = key; }
  void Lock() {}
  void Unlock() {}
  // Task events would be signalled with pattern 0x80000000; nobody waits on them.
  void SetEvent(uint32_t /*task*/) {}

  // ORs bits into the task's sub-flag word; tasks without a word are ignored.
  void OrSubFlg(uint32_t task, uint32_t bits);
  // Reads the task's sub-flag word and clears it; 0 for a task without a word.
  uint32_t TakeSubFlg(uint32_t task);
  void ClearSubFlags() {
    for (SubFlg& row : subFlg_) row.bits = 0;
  }

 private:
  // smdSubFlgTbl: tasks 4, 5 and 6 keep a sub-flag word.
  struct SubFlg {
    uint32_t task;
    uint32_t bits;
  };
  SubFlg* find(uint32_t task);

  SubFlg subFlg_[3] = {{4, 0}, {5, 0}, {6, 0}};
  uint32_t key_ = 0;
};
