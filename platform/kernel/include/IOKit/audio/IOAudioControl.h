#pragma once
// A control of an audio engine: its identity (type, sub-type, usage, channel,
// control id) and an integer value that clients change through setValue and
// the driver reports through hardwareValueChanged.

#include <IOKit/IOService.h>
#include <IOKit/audio/IOAudioTypes.h>

#include <mutex>

class IOAudioControl : public IOService {
  OSDeclareDefaultStructors(IOAudioControl)

 public:
  typedef IOReturn (*IntValueChangeHandler)(OSObject* target, IOAudioControl* control,
                                            SInt32 oldValue, SInt32 newValue);

  virtual bool init(UInt32 type, SInt32 initialValue, UInt32 channelID, const char* channelName,
                    UInt32 cntrlID, UInt32 subType, UInt32 usage);
  using IOService::init;

  void setValueChangeHandler(IntValueChangeHandler handler, OSObject* target);

  // A client's change: the handler runs; a non-zero answer keeps the old value.
  virtual IOReturn setValue(SInt32 newValue);
  // The driver's report of a value the hardware took; never runs the handler,
  // so the handler itself may call it.
  virtual IOReturn hardwareValueChanged(SInt32 newValue);

  SInt32 getIntValue() const;
  UInt32 getType() const { return m_type; }
  UInt32 getSubType() const { return m_subType; }
  UInt32 getUsage() const { return m_usage; }
  UInt32 getChannelID() const { return m_channelID; }
  UInt32 getControlID() const { return m_controlID; }
  const char* getChannelName() const;
  // How many value changes clients were told of, from either side.
  UInt32 getValueChangeNotifications() const;

 protected:
  void free() override;
  // Publishes the value and counts the notification.
  void publishValue(SInt32 value);

 private:
  UInt32 m_type = 0;
  UInt32 m_subType = 0;
  UInt32 m_usage = 0;
  UInt32 m_channelID = 0;
  UInt32 m_controlID = 0;
  OSString* m_channelName = nullptr;
  IntValueChangeHandler m_handler = nullptr;
  OSObject* m_target = nullptr;
  mutable std::mutex m_valueMutex;
  SInt32 m_value = 0;
  UInt32 m_notifications = 0;
};
