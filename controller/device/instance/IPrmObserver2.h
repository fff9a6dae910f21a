#pragma once
// The model plug-in's parameter observer with the instance's own forms of
// its two calls.

#include <ModelLib/IPrmObserver.h>

class IPrmObserver2 : public IPrmObserver {
 public:
  virtual void notifyPrmUpdate(unsigned short id, unsigned short channel, int value,
                               const char* text) = 0;
  virtual void notifyPrmPropertyUpdate(unsigned short id, unsigned short channel, int minimum,
                                       int maximum, int defaultValue, bool flag,
                                       const char* text) = 0;

 protected:
  ~IPrmObserver2() = default;
};
