#pragma once
// Meter reports of a device; the arrays live only during the call.

class IMeterObserver {
 public:
  virtual void notifyMeterLvlUpdated(unsigned int* values, unsigned int count) = 0;
  virtual void notifyMeterDbUpdated(unsigned int* values, unsigned int count) = 0;

 protected:
  ~IMeterObserver() = default;
};
