#pragma once
// A byte range of another descriptor. It can be set to a new range before
// every use, so a driver prepares one per transfer and moves it as it goes.

#include <IOKit/IOMemoryDescriptor.h>

class IOSubMemoryDescriptor : public IOMemoryDescriptor {
  OSDeclareDefaultStructors(IOSubMemoryDescriptor)

 public:
  // Null when the range does not lie inside the parent.
  static IOSubMemoryDescriptor* withSubRange(IOMemoryDescriptor* of, IOByteCount offset,
                                             IOByteCount length, IOOptionBits options);
  // Sets the range anew (releasing the parent it had); false, leaving the
  // descriptor empty, when the range does not lie inside the parent.
  bool initSubRange(IOMemoryDescriptor* parent, IOByteCount offset, IOByteCount length,
                    IODirection direction);

  void* getBytesNoCopy() override;
  IOMemoryDescriptor* getParent() const { return parent_; }
  IOByteCount getOffset() const { return offset_; }

 protected:
  void free() override;

 private:
  IOMemoryDescriptor* parent_ = nullptr;  // retained
  IOByteCount offset_ = 0;
};
