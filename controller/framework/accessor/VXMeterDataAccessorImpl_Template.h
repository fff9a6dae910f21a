/*
 * Fills the meter interface with fixed answers. Both callbacks do nothing, so current_ keeps its
 * initial 0 and is returned as an int for each expression type, Text included.
 */
#pragma once

#include "VXMeterDataAccessorAbstractImpl.h"

// Placeholder meter: always 0, never peaks or overloads.
class VXMeterDataAccessorImpl_Template : public VXMeterDataAccessorAbstractImpl {
  Q_OBJECT

 public:
  VXMeterDataAccessorImpl_Template(const QString& deviceID, VXMeterID::ID meterID,
                                   QObject* parent = nullptr);

  void onInitialized() override {}
  void onValueChanged(VXMeterID::ID, int) override {}
  QVariant current(VXMeterDataAccessor::ExpressionType) override { return current_; }
  bool peak() override { return false; }
  bool over() override { return false; }

 private:
  int current_ = 0;
};
