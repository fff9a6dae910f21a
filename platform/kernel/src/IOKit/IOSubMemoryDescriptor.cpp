/*
 * Gives a window onto part of another memory descriptor without copying. The parent is retained
 * for as long as the window refers to it, and byte access goes through the parent with the offset
 * added.
 */
#include <IOKit/IOSubMemoryDescriptor.h>

OSDefineMetaClassAndStructors(IOSubMemoryDescriptor, IOMemoryDescriptor)

IOSubMemoryDescriptor* IOSubMemoryDescriptor::withSubRange(IOMemoryDescriptor* of,
                                                           IOByteCount offset, IOByteCount length,
                                                           IOOptionBits options) {
  auto* descriptor = new IOSubMemoryDescriptor;
  if (!descriptor->init() ||
      !descriptor->initSubRange(of, offset, length, options & kIODirectionInOut)) {
    descriptor->release();
    return nullptr;
  }
  return descriptor;
}

// Takes the new parent's reference before dropping the old one, so reinitialising with the same
// parent can't free it in between. A failure leaves no parent and a zero range.
bool IOSubMemoryDescriptor::initSubRange(IOMemoryDescriptor* parent, IOByteCount offset,
                                         IOByteCount length, IODirection direction) {
  if (parent) parent->retain();
  if (parent_) parent_->release();
  parent_ = nullptr;
  offset_ = 0;
  length_ = 0;
  if (!parent) return false;
  const IOByteCount size = parent->getLength();
  // Subtracting avoids the overflow that offset + length could have. With size 100 and offset 90,
  // length 10 fits and 20 is refused.
  if (offset > size || length > size - offset) {
    parent->release();
    return false;
  }
  parent_ = parent;
  offset_ = offset;
  length_ = length;
  direction_ = direction;
  return true;
}

void* IOSubMemoryDescriptor::getBytesNoCopy() {
  if (!parent_) return nullptr;
  return static_cast<UInt8*>(parent_->getBytesNoCopy()) + offset_;
}

void IOSubMemoryDescriptor::free() {
  if (parent_) parent_->release();
  IOMemoryDescriptor::free();
}
