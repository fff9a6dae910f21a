#include <AppKit/NSMatrix.h>
#include <Foundation/NSString.h>

NSMatrix::NSMatrix(NSRect frame, NSInteger rows, NSInteger columns)
    : NSControl(frame),
      m_rows(rows),
      m_columns(columns),
      m_titles(static_cast<size_t>(rows * columns)) {}

void NSMatrix::setTitleOfCellAtRow(NSInteger row, NSInteger column, NSString* title) {
  if (row < 0 || row >= m_rows || column < 0 || column >= m_columns) return;
  m_titles[static_cast<size_t>(row * m_columns + column)] =
      title != nullptr ? title->UTF8String() : "";
  changed();
}

const std::string& NSMatrix::titleOfCell(NSInteger row, NSInteger column) const {
  static const std::string none;
  if (row < 0 || row >= m_rows || column < 0 || column >= m_columns) return none;
  return m_titles[static_cast<size_t>(row * m_columns + column)];
}

void NSMatrix::selectCellAtRow(NSInteger row, NSInteger column) {
  const bool inside = row >= 0 && row < m_rows && column >= 0 && column < m_columns;
  m_selectedRow = inside ? row : -1;
  m_selectedColumn = inside ? column : -1;
  changed();
}
