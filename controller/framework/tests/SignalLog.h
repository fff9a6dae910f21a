#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The names of the signals an object emits, in emission order.
class SignalLog {
 public:
  template <class Object, class... Args>
  void watch(Object* object, void (Object::*signal)(Args...), const QString& name) {
    QObject::connect(object, signal, [this, name](Args...) { names_.append(name); });
  }

  QStringList take() {
    QStringList names = names_;
    names_.clear();
    return names;
  }

 private:
  QStringList names_;
};
