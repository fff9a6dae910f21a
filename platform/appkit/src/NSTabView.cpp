/*
 * Keeps an ordered list of retained tabs and one selected among them. The selection holds no
 * reference of its own, so it has to point into items_ or be null; inserting, removing and
 * selecting keep it so. Changes to the list or the font count as structure changes, a new
 * selection as a plain change.
 */
#include <AppKit/NSFont.h>
#include <AppKit/NSTabView.h>
#include <AppKit/NSTabViewItem.h>

#include <algorithm>

NSTabView::~NSTabView() {
  for (NSTabViewItem* item : items_) item->release();
  if (font_ != nullptr) font_->release();
}

NSTabViewItem* NSTabView::tabViewItemAtIndex(NSInteger index) const {
  return index >= 0 && index < numberOfTabViewItems() ? items_[static_cast<size_t>(index)]
                                                      : nullptr;
}

void NSTabView::addTabViewItem(NSTabViewItem* item) {
  insertTabViewItem(item, numberOfTabViewItems());
}

void NSTabView::insertTabViewItem(NSTabViewItem* item, NSInteger index) {
  if (item == nullptr) return;
  item->retain();
  // With 3 items, 10 becomes 3 and -2 becomes 0.
  const NSInteger at = std::clamp<NSInteger>(index, 0, numberOfTabViewItems());
  items_.insert(items_.begin() + at, item);
  if (selected_ == nullptr) selected_ = item;
  structureChanged();
}

void NSTabView::removeTabViewItem(NSTabViewItem* item) {
  const auto found = std::find(items_.begin(), items_.end(), item);
  if (found == items_.end()) return;
  items_.erase(found);
  if (selected_ == item) selected_ = items_.empty() ? nullptr : items_.front();
  structureChanged();
  // Comes last, since it may delete the item.
  item->release();
}

void NSTabView::selectTabViewItemAtIndex(NSInteger index) {
  NSTabViewItem* item = tabViewItemAtIndex(index);
  // An index outside the items keeps the current selection.
  if (item == nullptr) return;
  selected_ = item;
  changed();
}

NSTabViewItem* NSTabView::selectedTabViewItem() const {
  return selected_;
}

NSInteger NSTabView::indexOfTabViewItem(NSTabViewItem* item) const {
  const auto found = std::find(items_.begin(), items_.end(), item);
  return found == items_.end() ? -1 : found - items_.begin();
}

void NSTabView::setFont(NSFont* font) {
  ns_assign(font_, font);
  structureChanged();
}
