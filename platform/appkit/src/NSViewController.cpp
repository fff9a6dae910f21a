/*
 * Calls loadView at most once, on the first use of view, unless setView came earlier.
 */
#include <AppKit/NSView.h>
#include <AppKit/NSViewController.h>
#include <Foundation/NSString.h>
#include <PlatformAppKit/NibRegistry.h>

NSViewController* NSViewController::initWithNibName(NSString* nibName, NSBundle*) {
  nibName_ = nibName != nullptr ? nibName->UTF8String() : "";
  return this;
}

NSViewController::~NSViewController() {
  if (view_ != nullptr) view_->release();
}

NSView* NSViewController::view() {
  if (!loaded_) {
    // Set before loading, so a builder that asks for the view gets null rather than a second load.
    loaded_ = YES;
    loadView();
  }
  return view_;
}

void NSViewController::setView(NSView* view) {
  loaded_ = YES;
  ns_assign(view_, view);
}

NSString* NSViewController::nibName() const {
  return NSString::stringWithUTF8String(nibName_.c_str());
}

void NSViewController::loadView() {
  NSView* loaded = platform::appkit::loadNib(nibName_, this);
  setView(loaded);
  // setView took its own reference; this gives back the builder's.
  if (loaded != nullptr) loaded->release();
}
