#include <AppKit/NSFont.h>
#include <AppKit/NSTabView.h>
#include <AppKit/NSTabViewItem.h>

#include <algorithm>

NSTabView::~NSTabView() {
  for (NSTabViewItem* item : m_items) item->release();
  if (m_font != nullptr) m_font->release();
}

NSTabViewItem* NSTabView::tabViewItemAtIndex(NSInteger index) const {
  return index >= 0 && index < numberOfTabViewItems() ? m_items[static_cast<size_t>(index)]
                                                      : nullptr;
}

void NSTabView::addTabViewItem(NSTabViewItem* item) {
  insertTabViewItem(item, numberOfTabViewItems());
}

void NSTabView::insertTabViewItem(NSTabViewItem* item, NSInteger index) {
  if (item == nullptr) return;
  item->retain();
  const NSInteger at = std::clamp<NSInteger>(index, 0, numberOfTabViewItems());
  m_items.insert(m_items.begin() + at, item);
  if (m_selected == nullptr) m_selected = item;
  structureChanged();
}

void NSTabView::removeTabViewItem(NSTabViewItem* item) {
  const auto found = std::find(m_items.begin(), m_items.end(), item);
  if (found == m_items.end()) return;
  m_items.erase(found);
  if (m_selected == item) m_selected = m_items.empty() ? nullptr : m_items.front();
  structureChanged();
  item->release();
}

void NSTabView::selectTabViewItemAtIndex(NSInteger index) {
  NSTabViewItem* item = tabViewItemAtIndex(index);
  if (item == nullptr) return;
  m_selected = item;
  changed();
}

NSTabViewItem* NSTabView::selectedTabViewItem() const {
  return m_selected;
}

NSInteger NSTabView::indexOfTabViewItem(NSTabViewItem* item) const {
  const auto found = std::find(m_items.begin(), m_items.end(), item);
  return found == m_items.end() ? -1 : found - m_items.begin();
}

void NSTabView::setFont(NSFont* font) {
  ns_assign(m_font, font);
  structureChanged();
}
