#pragma once
// Carries news from any thread to the thread that made the driver (the main
// thread): every postEvent posts one MyEvent, whose delivery runs the
// handler's handleEvent there.

#include <QObject>

class MyEventHandler;

class MyEventDriver : public QObject {
  Q_OBJECT

 public:
  explicit MyEventDriver(MyEventHandler* handler);

  // Callable from any thread; Qt owns and deletes the event.
  virtual void postEvent();

 protected:
  void customEvent(QEvent* event) override;

 private:
  MyEventHandler* handler_;
};
