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
  UInt32 getType() const { return type_; }
  UInt32 getSubType() const { return subType_; }
  UInt32 getUsage() const { return usage_; }
  UInt32 getChannelID() const { return channelID_; }
  UInt32 getControlID() const { return controlID_; }
  const char* getChannelName() const;
  // How many value changes clients were told of, from either side.
  UInt32 getValueChangeNotifications() const;

 protected:
  void free() override;
  // Publishes the value and counts the notification.
  void publishValue(SInt32 value);

 private:
  UInt32 type_ = 0;
  UInt32 subType_ = 0;
  UInt32 usage_ = 0;
  UInt32 channelID_ = 0;
  UInt32 controlID_ = 0;
  OSString* channelName_ = nullptr;
  IntValueChangeHandler handler_ = nullptr;
  OSObject* target_ = nullptr;
  mutable std::mutex valueMutex_;
  SInt32 value_ = 0;
  UInt32 notifications_ = 0;
};
