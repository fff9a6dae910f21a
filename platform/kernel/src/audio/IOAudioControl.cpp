#include <IOKit/audio/IOAudioControl.h>
#include <libkern/c++/OSString.h>

OSDefineMetaClassAndStructors(IOAudioControl, IOService)

bool IOAudioControl::init(UInt32 type, SInt32 initialValue, UInt32 channelID,
                          const char* channelName, UInt32 cntrlID, UInt32 subType, UInt32 usage) {
  if (!IOService::init(nullptr)) return false;
  m_type = type;
  m_value = initialValue;
  m_channelID = channelID;
  m_controlID = cntrlID;
  m_subType = subType;
  m_usage = usage;
  m_channelName = OSString::withCString(channelName ? channelName : "");
  setProperty("IOAudioControlValue", static_cast<UInt32>(initialValue), 32);
  return m_channelName != nullptr;
}

void IOAudioControl::free() {
  OSSafeReleaseNULL(m_channelName);
  IOService::free();
}

void IOAudioControl::setValueChangeHandler(IntValueChangeHandler handler, OSObject* target) {
  m_handler = handler;
  m_target = target;
}

IOReturn IOAudioControl::setValue(SInt32 newValue) {
  const SInt32 oldValue = getIntValue();
  const IOReturn result =
      m_handler ? m_handler(m_target, this, oldValue, newValue) : kIOReturnSuccess;
  publishValue(result == kIOReturnSuccess ? newValue : oldValue);
  return result;
}

IOReturn IOAudioControl::hardwareValueChanged(SInt32 newValue) {
  publishValue(newValue);
  return kIOReturnSuccess;
}

void IOAudioControl::publishValue(SInt32 value) {
  {
    std::lock_guard lock(m_valueMutex);
    m_value = value;
    ++m_notifications;
  }
  setProperty("IOAudioControlValue", static_cast<UInt32>(value), 32);
}

SInt32 IOAudioControl::getIntValue() const {
  std::lock_guard lock(m_valueMutex);
  return m_value;
}

UInt32 IOAudioControl::getValueChangeNotifications() const {
  std::lock_guard lock(m_valueMutex);
  return m_notifications;
}

const char* IOAudioControl::getChannelName() const {
  return m_channelName ? m_channelName->getCStringNoCopy() : "";
}
