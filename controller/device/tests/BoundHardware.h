#pragma once
// The facade as the application makes it: part of a Qt object, which then
// parents the device's values.

#include <Hardware.h>

#include <QObject>

namespace devicetest {

class BoundHardware : public QObject, public Hardware {
 public:
  explicit BoundHardware(Instance* instance) : Hardware(instance) {}
};

}  // namespace devicetest
