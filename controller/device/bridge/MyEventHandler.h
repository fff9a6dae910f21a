#pragma once
// The owner of an event driver: handles the driver's events on its thread.

class QEvent;

class MyEventHandler {
 public:
  virtual void handleEvent(QEvent* event) = 0;

 protected:
  ~MyEventHandler() = default;
};
