#include <AppKit/NSView.h>
#include <AppKit/NSViewController.h>
#include <Foundation/NSString.h>
#include <PlatformAppKit/NibRegistry.h>

NSViewController* NSViewController::initWithNibName(NSString* nibName, NSBundle*) {
  m_nibName = nibName != nullptr ? nibName->UTF8String() : "";
  return this;
}

NSViewController::~NSViewController() {
  if (m_view != nullptr) m_view->release();
}

NSView* NSViewController::view() {
  if (!m_loaded) {
    m_loaded = YES;
    loadView();
  }
  return m_view;
}

void NSViewController::setView(NSView* view) {
  m_loaded = YES;
  ns_assign(m_view, view);
}

NSString* NSViewController::nibName() const {
  return NSString::stringWithUTF8String(m_nibName.c_str());
}

void NSViewController::loadView() {
  NSView* loaded = platform::appkit::loadNib(m_nibName, this);
  setView(loaded);
  if (loaded != nullptr) loaded->release();
}
