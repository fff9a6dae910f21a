#pragma once
// Bytes a port received; valid only during the call.

class IBulkPortNotification {
 public:
  virtual void notifyBulkPortEvent(const unsigned char* data, int length) = 0;

 protected:
  ~IBulkPortNotification() = default;
};
