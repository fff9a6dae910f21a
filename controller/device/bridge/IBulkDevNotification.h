#pragma once
// A device's audio configuration or running state changed.

class IBulkDevNotification {
 public:
  virtual void notifyBulkDevParameterChanged() = 0;

 protected:
  ~IBulkDevNotification() = default;
};
