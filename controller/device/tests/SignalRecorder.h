#pragma once
// Receives a value's three signals through string-based connections, as the
// controllers and the application connect them, and writes down each one.

#include <MyValue.h>

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class SignalRecorder : public QObject {
  Q_OBJECT

 public:
  // Connects to every signal of the value; false when a connection is refused.
  bool listen(MyValue* value) {
    return connect(value, SIGNAL(notifyChange1(Velmor::IValue*, SINT32)), this,
                   SLOT(onChange1(Velmor::IValue*, SINT32))) &&
           connect(value, SIGNAL(notifyChange(SINT32)), this, SLOT(onChange(SINT32))) &&
           connect(value, SIGNAL(notifyError()), this, SLOT(onError()));
  }

  std::vector<std::string> events;
  // Called inside notifyChange1, after it is written down.
  std::function<void(Velmor::IValue*)> onFirst;
  Velmor::IValue* lastValue = nullptr;

 public slots:
  void onChange1(Velmor::IValue* v, SINT32 tag) {
    lastValue = v;
    events.push_back("change1 " + std::to_string(tag));
    if (onFirst) onFirst(v);
  }
  void onChange(SINT32 v) { events.push_back("change " + std::to_string(v)); }
  void onError() { events.push_back("error"); }
};
