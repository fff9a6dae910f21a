/*
 * Holds a copy of one clock source descriptor and gives out its fields, which are all zero until
 * attach succeeds.
 */
#pragma once
// An Audio Class 2.0 clock source descriptor.

#include <IOKit/IOReturn.h>
#include <libkern/c++/OSObject.h>

#pragma pack(push, 1)
// Eight one-byte fields, so the struct size equals the smallest bLength that attach accepts, and
// copying the struct stays inside the descriptor.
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

  UInt8 getClockID() const { return descriptor_.bClockID; }
  UInt8 getAttributes() const { return descriptor_.bmAttributes; }
  // Only the low two bits are the type: attributes 0x07 give 3, kClockInternalProgrammable. The
  // other bits can be read through getAttributes.
  UInt8 getClockType() const { return descriptor_.bmAttributes & 0x03; }
  UInt8 getControls() const { return descriptor_.bmControls; }
  UInt8 getAssocTerminal() const { return descriptor_.bAssocTerminal; }
  UInt8 getClockSourceStringIndex() const { return descriptor_.iClockSource; }

 private:
  VelmorUSBAudioClockSourceDescriptor descriptor_{};
};
