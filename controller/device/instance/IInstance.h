#pragma once
// The face by which observers see a device instance.

class IInstanceNotification;

class IInstance {
 public:
  virtual bool registerNotification(IInstanceNotification* observer) = 0;
  virtual bool unregisterNotification(IInstanceNotification* observer) = 0;

 protected:
  ~IInstance() = default;
};
