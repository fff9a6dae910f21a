/*
 * Keeps the item titles and the selected index, which is -1 or a valid position.
 */
#include <AppKit/NSPopUpButton.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>

void NSPopUpButton::addItemWithTitle(NSString* title) {
  titles_.emplace_back(title != nullptr ? title->UTF8String() : "");
  // With nothing selected, adding an item selects the first one, even if others exist already.
  if (selected_ < 0) selected_ = 0;
  structureChanged();
}

void NSPopUpButton::selectItemAtIndex(NSInteger index) {
  selected_ = index >= 0 && index < numberOfItems() ? index : -1;
  changed();
}

void NSPopUpButton::setObjectValue(id value) {
  auto* number = dynamic_cast<NSNumber*>(value);
  if (number != nullptr) selectItemAtIndex(number->intValue());
}
