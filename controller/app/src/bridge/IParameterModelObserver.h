#pragma once
// What the bridge tells the accessors: the device is ready (look up and attach
// to your value) or gone or being reset (detach at once).

class IParameterModelObserver {
 public:
  virtual ~IParameterModelObserver() = default;
  virtual void onInstanceAdded() = 0;
  virtual void onInstanceRemoved() = 0;
};
