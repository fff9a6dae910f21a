#pragma once
// The bound device's value model as a Qt object: the bridge parents it, it
// parents the device's values, and it turns the instance's "all data arrived"
// into a Qt signal.

#include <Hardware.h>

#include <QObject>

class HardwareWrapper : public QObject, public Hardware {
  Q_OBJECT

 public:
  HardwareWrapper(QObject* parent, Instance* instance);
  ~HardwareWrapper() override;

  bool initialize() override;
  void notifyInstanceAllData() override;

  // The Instance it was made for; unlike Hardware::instance() it stays set
  // after the instance reported its end.
  Instance* boundInstance() const { return boundInstance_; }

 signals:
  void notifyRcvAllData();

 private:
  Instance* const boundInstance_;
};
