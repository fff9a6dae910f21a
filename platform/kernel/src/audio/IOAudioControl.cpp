/*
 * Holds the integer value of an audio control and mirrors it in a property. Changes asked for
 * through setValue pass the handler first, while hardwareValueChanged reports what has already
 * happened and skips it. Both end in publishValue, which updates the value and the notification
 * count under valueMutex_.
 */
#include <IOKit/audio/IOAudioControl.h>
#include <libkern/c++/OSString.h>

OSDefineMetaClassAndStructors(IOAudioControl, IOService)

bool IOAudioControl::init(UInt32 type, SInt32 initialValue, UInt32 channelID,
                          const char* channelName, UInt32 cntrlID, UInt32 subType, UInt32 usage) {
  if (!IOService::init(nullptr)) return false;
  type_ = type;
  value_ = initialValue;
  channelID_ = channelID;
  controlID_ = cntrlID;
  subType_ = subType;
  usage_ = usage;
  channelName_ = OSString::withCString(channelName ? channelName : "");
  setProperty("IOAudioControlValue", static_cast<UInt32>(initialValue), 32);
  return channelName_ != nullptr;
}

void IOAudioControl::free() {
  OSSafeReleaseNULL(channelName_);
  IOService::free();
}

void IOAudioControl::setValueChangeHandler(IntValueChangeHandler handler, OSObject* target) {
  handler_ = handler;
  target_ = target;
}

IOReturn IOAudioControl::setValue(SInt32 newValue) {
  const SInt32 oldValue = getIntValue();
  // Called without valueMutex_ held, so the handler may read the control and still gets the old
  // value. With no handler the change is accepted.
  const IOReturn result = handler_ ? handler_(target_, this, oldValue, newValue) : kIOReturnSuccess;
  // A refused change from 3 to 5 publishes 3 again and still adds a notification.
  publishValue(result == kIOReturnSuccess ? newValue : oldValue);
  return result;
}

IOReturn IOAudioControl::hardwareValueChanged(SInt32 newValue) {
  publishValue(newValue);
  return kIOReturnSuccess;
}

void IOAudioControl::publishValue(SInt32 value) {
  {
    std::lock_guard lock(valueMutex_);
    value_ = value;
    ++notifications_;
  }
  // The property holds the raw 32 bits, so -1 is published as 4294967295.
  setProperty("IOAudioControlValue", static_cast<UInt32>(value), 32);
}

SInt32 IOAudioControl::getIntValue() const {
  std::lock_guard lock(valueMutex_);
  return value_;
}

UInt32 IOAudioControl::getValueChangeNotifications() const {
  std::lock_guard lock(valueMutex_);
  return notifications_;
}

const char* IOAudioControl::getChannelName() const {
  return channelName_ ? channelName_->getCStringNoCopy() : "";
}
