#pragma once
// An Audio Class 2.0 clock source descriptor.

#include <IOKit/IOReturn.h>
#include <libkern/c++/OSObject.h>

#pragma pack(push, 1)
struct VelmorUSBAudioClockSourceDescriptor {
  UInt8 bLength;
  UInt8 bDescriptorType;
  UInt8 bDescriptorSubtype;
  UInt8 bClockID;
  UInt8 bmAttributes;
  UInt8 bmControls;
  UInt8 bAssocTerminal;
  UInt8 iClockSource;
};
#pragma pack(pop)

class VelmorUSBAudioClockSource3 : public OSObject {
  OSDeclareDefaultStructors(VelmorUSBAudioClockSource3)

 public:
  // Clock types in bmAttributes & 3.
  enum : UInt8 {
    kClockExternal = 0,
    kClockInternalFixed = 1,
    kClockInternalVariable = 2,
    kClockInternalProgrammable = 3
  };

  static VelmorUSBAudioClockSource3* withDescriptor(
      const VelmorUSBAudioClockSourceDescriptor* descriptor);
  // kIOReturnBadArgument without a descriptor or with bLength below 8.
  virtual IOReturn attach(const VelmorUSBAudioClockSourceDescriptor* descriptor);

  UInt8 getClockID() const { return m_descriptor.bClockID; }
  UInt8 getAttributes() const { return m_descriptor.bmAttributes; }
  UInt8 getClockType() const { return m_descriptor.bmAttributes & 0x03; }
  UInt8 getControls() const { return m_descriptor.bmControls; }
  UInt8 getAssocTerminal() const { return m_descriptor.bAssocTerminal; }
  UInt8 getClockSourceStringIndex() const { return m_descriptor.iClockSource; }

 private:
  VelmorUSBAudioClockSourceDescriptor m_descriptor{};
};
