/*
 * Holds references on the identifier and the view, and a copy of the label as UTF-8; a null label
 * becomes empty.
 */
#include <AppKit/NSTabViewItem.h>
#include <AppKit/NSView.h>
#include <Foundation/NSString.h>

NSTabViewItem::NSTabViewItem(id identifier) : identifier_(identifier) {
  if (identifier_ != nullptr) identifier_->retain();
}

NSTabViewItem::~NSTabViewItem() {
  if (view_ != nullptr) view_->release();
  if (identifier_ != nullptr) identifier_->release();
}

NSString* NSTabViewItem::label() const {
  return NSString::stringWithUTF8String(label_.c_str());
}

void NSTabViewItem::setLabel(NSString* label) {
  label_ = label != nullptr ? label->UTF8String() : "";
}

void NSTabViewItem::setView(NSView* view) {
  // Null is accepted too and drops the held view.
  ns_assign(view_, view);
}
