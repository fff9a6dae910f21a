/*
 * Fulfils the search interface with constant answers and emits no signals.
 */
#pragma once

#include "VXDeviceListAbstractImpl.h"

// Placeholder search: finds nothing.
class VXDeviceListImpl_Template : public VXDeviceListAbstractImpl {
  Q_OBJECT

 public:
  explicit VXDeviceListImpl_Template(QObject* parent = nullptr);

  QStringList deviceIDs() const override { return {}; }
  bool searchingDevice() const override { return false; }
  // False tells the caller that no search was started.
  bool requestSearchDevice() override { return false; }
};
