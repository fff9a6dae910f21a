#pragma once
// A grid of cells; here radio cells, exactly one of them selected.

#include <AppKit/NSControl.h>

#include <string>
#include <vector>

class NSString;

class NSMatrix final : public NSControl {
 public:
  NSMatrix(NSRect frame, NSInteger rows, NSInteger columns);

  NSInteger numberOfRows() const { return m_rows; }
  NSInteger numberOfColumns() const { return m_columns; }
  void setTitleOfCellAtRow(NSInteger row, NSInteger column, NSString* title);
  const std::string& titleOfCell(NSInteger row, NSInteger column) const;
  // A cell outside the grid selects nothing.
  void selectCellAtRow(NSInteger row, NSInteger column);
  // -1 when nothing is selected.
  NSInteger selectedRow() const { return m_selectedRow; }
  NSInteger selectedColumn() const { return m_selectedColumn; }

 private:
  NSInteger m_rows;
  NSInteger m_columns;
  std::vector<std::string> m_titles;
  NSInteger m_selectedRow = -1;
  NSInteger m_selectedColumn = -1;
};
