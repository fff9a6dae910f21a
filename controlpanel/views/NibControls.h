#pragma once
// Small makers of the controls the nibs built in code place, each added to
// its superview (which holds the one reference).

#include <AppKit/NSButton.h>
#include <AppKit/NSPopUpButton.h>
#include <AppKit/NSTextField.h>

#include <initializer_list>

namespace nib {

NSTextField* Label(NSView* superview, NSRect frame, const char* text);
NSButton* CheckBox(NSView* superview, NSRect frame, const char* title);
NSButton* PushButton(NSView* superview, NSRect frame, const char* title, id target, SEL action);
NSPopUpButton* PopUp(NSView* superview, NSRect frame, std::initializer_list<const char*> items);
// The top view of a device nib, one reference for the caller.
NSView* DeviceView();

}  // namespace nib
