#pragma once
// The main-thread event a bridge posts when it has news; no payload.

#include <QEvent>

class MyEvent final : public QEvent {
 public:
  static constexpr QEvent::Type kType = QEvent::Type(1001);
  MyEvent() : QEvent(kType) {}
};
