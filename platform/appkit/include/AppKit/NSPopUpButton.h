#pragma once
// A button that opens a list of items, one of them selected.

#include <AppKit/NSControl.h>

#include <string>
#include <vector>

class NSString;

class NSPopUpButton final : public NSControl {
 public:
  using NSControl::NSControl;

  void addItemWithTitle(NSString* title);
  NSInteger numberOfItems() const { return static_cast<NSInteger>(m_titles.size()); }
  const std::vector<std::string>& itemTitles() const { return m_titles; }
  // -1 when nothing is selected.
  NSInteger indexOfSelectedItem() const { return m_selected; }
  // An index outside the items selects nothing.
  void selectItemAtIndex(NSInteger index);
  // An NSNumber: selects the item of that index.
  void setObjectValue(id value);

 private:
  std::vector<std::string> m_titles;
  NSInteger m_selected = -1;
};
