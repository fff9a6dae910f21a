#include <AppKit/NSTabViewItem.h>
#include <AppKit/NSView.h>
#include <Foundation/NSString.h>

NSTabViewItem::NSTabViewItem(id identifier) : m_identifier(identifier) {
  if (m_identifier != nullptr) m_identifier->retain();
}

NSTabViewItem::~NSTabViewItem() {
  if (m_view != nullptr) m_view->release();
  if (m_identifier != nullptr) m_identifier->release();
}

NSString* NSTabViewItem::label() const {
  return NSString::stringWithUTF8String(m_label.c_str());
}

void NSTabViewItem::setLabel(NSString* label) {
  m_label = label != nullptr ? label->UTF8String() : "";
}

void NSTabViewItem::setView(NSView* view) {
  ns_assign(m_view, view);
}
