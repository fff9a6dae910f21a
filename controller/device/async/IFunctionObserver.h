#pragma once
// The device's confirmations of its configuration functions.

class IFunctionObserver {
 public:
  virtual void notifyFunctionSaveConfig(unsigned int result) = 0;
  virtual void notifyFunctionDiscardConfig(unsigned int result) = 0;
  virtual void notifyFunctionFactoryReset() = 0;

 protected:
  ~IFunctionObserver() = default;
};
