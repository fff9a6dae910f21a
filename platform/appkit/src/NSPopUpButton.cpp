#include <AppKit/NSPopUpButton.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>

void NSPopUpButton::addItemWithTitle(NSString* title) {
  m_titles.emplace_back(title != nullptr ? title->UTF8String() : "");
  if (m_selected < 0) m_selected = 0;
  structureChanged();
}

void NSPopUpButton::selectItemAtIndex(NSInteger index) {
  m_selected = index >= 0 && index < numberOfItems() ? index : -1;
  changed();
}

void NSPopUpButton::setObjectValue(id value) {
  auto* number = dynamic_cast<NSNumber*>(value);
  if (number != nullptr) selectItemAtIndex(number->intValue());
}
