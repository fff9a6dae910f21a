/*
 * Abstract base for a block of memory that carries a length and a transfer direction, while a
 * subclass supplies the address through getBytesNoCopy.
 */
#pragma once

#include <IOKit/IOTypes.h>
#include <libkern/c++/OSObject.h>

class IOMemoryDescriptor : public OSObject {
  OSDeclareAbstractStructors(IOMemoryDescriptor)

 public:
  virtual IOByteCount getLength() const { return length_; }
  virtual IODirection getDirection() const { return direction_; }
  virtual void* getBytesNoCopy() = 0;
  // Bytes copied, bounded by the descriptor's length.
  IOByteCount readBytes(IOByteCount offset, void* bytes, IOByteCount length);
  IOByteCount writeBytes(IOByteCount offset, const void* bytes, IOByteCount length);
  virtual IOReturn prepare(IODirection direction = kIODirectionNone);
  virtual IOReturn complete(IODirection direction = kIODirectionNone);

 protected:
  // Zero until a subclass sets it, so a fresh descriptor has no bytes to copy.
  IOByteCount length_ = 0;
  IODirection direction_ = kIODirectionNone;
};
