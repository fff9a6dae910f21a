#pragma once
// A grid of cells; here radio cells, exactly one of them selected.

#include <AppKit/NSControl.h>

#include <string>
#include <vector>

class NSString;

class NSMatrix final : public NSControl {
 public:
  NSMatrix(NSRect frame, NSInteger rows, NSInteger columns);

  NSInteger numberOfRows() const { return rows_; }
  NSInteger numberOfColumns() const { return columns_; }
  void setTitleOfCellAtRow(NSInteger row, NSInteger column, NSString* title);
  const std::string& titleOfCell(NSInteger row, NSInteger column) const;
  // A cell outside the grid selects nothing.
  void selectCellAtRow(NSInteger row, NSInteger column);
  // -1 when nothing is selected.
  NSInteger selectedRow() const { return selectedRow_; }
  NSInteger selectedColumn() const { return selectedColumn_; }

 private:
  NSInteger rows_;
  NSInteger columns_;
  std::vector<std::string> titles_;
  NSInteger selectedRow_ = -1;
  NSInteger selectedColumn_ = -1;
};
