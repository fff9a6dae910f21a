#pragma once
// What the instance manager tells the application about its device list.

class IInstance;

class IInstanceAddRemoveNotification {
 public:
  virtual void notifyInstanceAddRemoveChangeStart() = 0;
  virtual void notifyInstanceAdded(IInstance* instance) = 0;
  virtual void notifyInstanceRemoved(IInstance* instance) = 0;
  virtual void notifyInstanceAddRemoveChangeEnd() = 0;

 protected:
  ~IInstanceAddRemoveNotification() = default;
};
