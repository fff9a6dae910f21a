/*
 * Answers the parameter interface from memory, without a device. Only current_ can change, through
 * setCurrent and incDec; the initial value and both limits stay 0, and the limits do not restrict
 * what is stored.
 */
#pragma once

#include "VXParameterAccessorAbstractImpl.h"

// Placeholder parameter: four stored ints, whatever the type and channel.
class VXParameterAccessorImpl_Template : public VXParameterAccessorAbstractImpl {
  Q_OBJECT

 public:
  VXParameterAccessorImpl_Template(const QString& deviceID, VXParamID::ID paramID,
                                   QObject* parent = nullptr);

  // Matches the 0 that an accessor reports when it has no implementation.
  int channelMax() override { return 0; }
  QVariant current(ExpressionType, int) override { return current_; }
  QVariant initial(ExpressionType, int) override { return initial_; }
  QVariant minimum(ExpressionType, int) override { return minimum_; }
  QVariant maximum(ExpressionType, int) override { return maximum_; }
  void setCurrent(const QVariant& value, ExpressionType type, int channel, bool fineMode) override;
  void incDec(int count, int channel, bool fineMode) override;

 private:
  // One number serves all channels, so a write on channel 1 is also read on channel 0.
  int current_ = 0;
  int initial_ = 0;
  int minimum_ = 0;
  int maximum_ = 0;
};
