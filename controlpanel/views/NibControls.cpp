/*
 * Makes AppKit controls with a given frame and text, hands each to its superview and returns a
 * plain pointer, which stays good as long as the superview keeps the control.
 */
#include "NibControls.h"

#include <Foundation/NSString.h>

namespace nib {

namespace {

template <class Control>
Control* Place(NSView* superview, Control* control) {
  // addSubview retains the control, so the reference from new can go. Released first, the control
  // would be freed before the superview held it.
  superview->addSubview(control);
  control->release();
  return control;
}

}  // namespace

NSTextField* Label(NSView* superview, NSRect frame, const char* text) {
  auto* label = new NSTextField(frame);
  label->setStringValue(NSString::stringWithUTF8String(text));
  return Place(superview, label);
}

NSButton* CheckBox(NSView* superview, NSRect frame, const char* title) {
  auto* box = new NSButton(frame);
  box->setButtonType(NSButtonTypeSwitch);
  box->setTitle(NSString::stringWithUTF8String(title));
  return Place(superview, box);
}

NSButton* PushButton(NSView* superview, NSRect frame, const char* title, id target, SEL action) {
  auto* button = new NSButton(frame);
  button->setTitle(NSString::stringWithUTF8String(title));
  button->setTarget(target);
  button->setAction(action);
  return Place(superview, button);
}

NSPopUpButton* PopUp(NSView* superview, NSRect frame, std::initializer_list<const char*> items) {
  auto* popUp = new NSPopUpButton(frame);
  for (const char* item : items) popUp->addItemWithTitle(NSString::stringWithUTF8String(item));
  return Place(superview, popUp);
}

// Unlike the controls above, the view comes back with the reference from new still held, as no
// superview takes it here.
NSView* DeviceView() {
  return new NSView(NSMakeRect(0, 0, 440, 150));
}

}  // namespace nib
