/*
 * Sets the interface for walking objects one by one and starting over.
 */
#pragma once

#include <libkern/c++/OSObject.h>

class OSIterator : public OSObject {
  OSDeclareAbstractStructors(OSIterator)

 public:
  virtual void reset() = 0;
  virtual OSObject* getNextObject() = 0;
};
