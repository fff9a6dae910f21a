#pragma once
// A view of tabs, showing the view of the selected one.

#include <AppKit/NSView.h>

#include <vector>

class NSFont;
class NSTabViewItem;

// Adopted by a tab view's delegate; the control panel implements none of it.
class NSTabViewDelegate {
 public:
  virtual ~NSTabViewDelegate() = default;
};

class NSTabView final : public NSView {
 public:
  using NSView::NSView;

  NSInteger numberOfTabViewItems() const { return static_cast<NSInteger>(items_.size()); }
  // Null outside the items.
  NSTabViewItem* tabViewItemAtIndex(NSInteger index) const;
  void addTabViewItem(NSTabViewItem* item);
  // An index beyond the end appends.
  void insertTabViewItem(NSTabViewItem* item, NSInteger index);
  void removeTabViewItem(NSTabViewItem* item);
  void selectTabViewItemAtIndex(NSInteger index);
  NSTabViewItem* selectedTabViewItem() const;
  // -1 when the item is not one of the tab view's.
  NSInteger indexOfTabViewItem(NSTabViewItem* item) const;
  NSFont* font() const { return font_; }
  void setFont(NSFont* font);
  void setDelegate(NSTabViewDelegate* delegate) { delegate_ = delegate; }

 private:
  ~NSTabView() override;
  std::vector<NSTabViewItem*> items_;
  NSTabViewItem* selected_ = nullptr;
  NSFont* font_ = nullptr;
  NSTabViewDelegate* delegate_ = nullptr;
};
