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
  NSInteger numberOfItems() const { return static_cast<NSInteger>(titles_.size()); }
  const std::vector<std::string>& itemTitles() const { return titles_; }
  // -1 when nothing is selected.
  NSInteger indexOfSelectedItem() const { return selected_; }
  // An index outside the items selects nothing.
  void selectItemAtIndex(NSInteger index);
  // An NSNumber: selects the item of that index.
  void setObjectValue(id value);

 private:
  std::vector<std::string> titles_;
  NSInteger selected_ = -1;
};
