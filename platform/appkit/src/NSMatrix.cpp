/*
 * Stores a grid of cell titles in one vector, row after row, and one selected cell.
 */
#include <AppKit/NSMatrix.h>
#include <Foundation/NSString.h>

NSMatrix::NSMatrix(NSRect frame, NSInteger rows, NSInteger columns)
    : NSControl(frame),
      rows_(rows),
      columns_(columns),
      titles_(static_cast<size_t>(rows * columns)) {}

void NSMatrix::setTitleOfCellAtRow(NSInteger row, NSInteger column, NSString* title) {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return;
  // With 3 columns, row 1 and column 2 give 1 * 3 + 2 = 5.
  titles_[static_cast<size_t>(row * columns_ + column)] =
      title != nullptr ? title->UTF8String() : "";
  changed();
}

const std::string& NSMatrix::titleOfCell(NSInteger row, NSInteger column) const {
  static const std::string none;
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return none;
  return titles_[static_cast<size_t>(row * columns_ + column)];
}

void NSMatrix::selectCellAtRow(NSInteger row, NSInteger column) {
  // A cell outside the grid sets both indexes to -1, not just the one out of range.
  const bool inside = row >= 0 && row < rows_ && column >= 0 && column < columns_;
  selectedRow_ = inside ? row : -1;
  selectedColumn_ = inside ? column : -1;
  changed();
}
