/*
 * Keeps a selector's choices as an array of value and text pairs and lets the control take only a
 * value found there. Choices are added one at a time after create(), and each addition publishes
 * the whole array again as a property. setValue looks the new value up in that same array before
 * it hands it to the base class.
 */
#include <IOKit/audio/IOAudioSelectorControl.h>
#include <libkern/c++/OSNumber.h>
#include <libkern/c++/OSString.h>

OSDefineMetaClassAndStructors(IOAudioSelectorControl, IOAudioControl)

namespace {

// A selection is an array of its value and its text.
OSNumber* selectionValue(const OSObject* entry) {
  // A null entry, one that is not an array and an empty pair all end in null here, so callers need
  // a single check.
  auto* pair = OSDynamicCast(const OSArray, entry);
  return pair ? OSDynamicCast(OSNumber, pair->getObject(0)) : nullptr;
}

}  // namespace

IOAudioSelectorControl* IOAudioSelectorControl::create(SInt32 initialValue, UInt32 channelID,
                                                       const char* channelName, UInt32 cntrlID,
                                                       UInt32 subType, UInt32 usage) {
  auto* control = new IOAudioSelectorControl;
  // The array is made before init so that a failure of either ends in the same release, which
  // drops the array through free().
  control->selections_ = OSArray::withCapacity(4);
  if (!control->selections_ || !control->init(kIOAudioControlTypeSelector, initialValue, channelID,
                                              channelName, cntrlID, subType, usage)) {
    control->release();
    return nullptr;
  }
  return control;
}

void IOAudioSelectorControl::free() {
  OSSafeReleaseNULL(selections_);
  IOAudioControl::free();
}

IOReturn IOAudioSelectorControl::addAvailableSelection(SInt32 value, const char* description) {
  // Stored as a 32-bit pattern: -1 is kept as 4294967295, and getSelectionText casts it back to -1
  // before it compares.
  OSNumber* number = OSNumber::withNumber(static_cast<UInt32>(value), 32);
  OSString* text = OSString::withCString(description ? description : "");
  OSArray* pair = OSArray::withCapacity(2);
  const bool made = number && text && pair && pair->setObject(number) && pair->setObject(text) &&
                    selections_->setObject(pair);
  // Each array retains what it stores, so only the creator's references go here. After a failure
  // this frees whatever was made.
  OSSafeReleaseNULL(number);
  OSSafeReleaseNULL(text);
  OSSafeReleaseNULL(pair);
  if (made) setProperty("IOAudioSelectorControlAvailableSelections", selections_);
  return made ? kIOReturnSuccess : kIOReturnNoMemory;
}

UInt32 IOAudioSelectorControl::getNumSelections() const {
  return selections_->getCount();
}

const char* IOAudioSelectorControl::getSelectionText(SInt32 value) const {
  for (unsigned int i = 0; i < selections_->getCount(); ++i) {
    auto* pair = OSDynamicCast(OSArray, selections_->getObject(i));
    OSNumber* number = selectionValue(pair);
    if (number && static_cast<SInt32>(number->unsigned32BitValue()) == value) {
      auto* text = OSDynamicCast(OSString, pair->getObject(1));
      return text ? text->getCStringNoCopy() : nullptr;
    }
  }
  return nullptr;
}

IOReturn IOAudioSelectorControl::setValue(SInt32 newValue) {
  if (!getSelectionText(newValue)) return kIOReturnBadArgument;
  return IOAudioControl::setValue(newValue);
}
