/*
 * Posting only queues an event and returns; customEvent later passes it to the handler from the
 * driver's own thread.
 */
#include "MyEventDriver.h"

#include <QCoreApplication>

#include "MyEvent.h"
#include "MyEventHandler.h"

MyEventDriver::MyEventDriver(MyEventHandler* handler) : QObject(nullptr), handler_(handler) {}

void MyEventDriver::postEvent() {
  QCoreApplication::postEvent(this, new MyEvent, Qt::NormalEventPriority);
}

void MyEventDriver::customEvent(QEvent* event) {
  // Other event types are ignored, and without a handler the driver's own events are dropped too.
  if (event == nullptr || event->type() != MyEvent::kType || handler_ == nullptr) return;
  handler_->handleEvent(event);
}
