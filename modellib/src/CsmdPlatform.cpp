/*
 * Keeps pending bits per task; a task without a row is ignored.
 */
#include <ModelLib/CsmdPlatform.h>

CsmdPlatform::SubFlg* CsmdPlatform::find(uint32_t task) {
  for (SubFlg& row : subFlg_) {
    if (row.task == task) return &row;
  }
  return nullptr;
}

void CsmdPlatform::OrSubFlg(uint32_t task, uint32_t bits) {
  if (SubFlg* row = find(task)) row->bits |= bits;
}

// Reading also clears, so the same bits are not handed out twice.
uint32_t CsmdPlatform::TakeSubFlg(uint32_t task) {
  SubFlg* row = find(task);
  if (row == nullptr) return 0;
  const uint32_t bits = row->bits;
  row->bits = 0;
  return bits;
}
