/*
 * Forwards meter reads to a shared implementation chosen by device id and meter id. Changing
 * either id fetches the implementation for the new pair before any signal goes out, so handlers
 * already read the new meter. Without an implementation, current gives an invalid QVariant and the
 * two flags give false.
 */
#include "VXMeterDataAccessor.h"

#include "VXMeterDataAccessorAbstractImpl.h"
#include "VXMeterDataAccessorService.h"

VXMeterDataAccessor::VXMeterDataAccessor(QObject* parent) : QObject(parent) {}

VXMeterDataAccessor::~VXMeterDataAccessor() = default;

void VXMeterDataAccessor::setDeviceID(const QString& deviceID) {
  if (deviceID == deviceID_) return;
  deviceID_ = deviceID;
  impl_ = VXMeterDataAccessorService::instance().implementation(deviceID_, meterID_);
  emit deviceIDChanged();
  emit availableChanged();
}

void VXMeterDataAccessor::setMeterID(VXMeterID::ID meterID) {
  if (meterID == meterID_) return;
  meterID_ = meterID;
  impl_ = VXMeterDataAccessorService::instance().implementation(deviceID_, meterID_);
  emit meterIDChanged();
  emit availableChanged();
}

QVariant VXMeterDataAccessor::current(ExpressionType type) const {
  return impl_ != nullptr ? impl_->current(type) : QVariant();
}

bool VXMeterDataAccessor::peak() const {
  return impl_ != nullptr && impl_->peak();
}

bool VXMeterDataAccessor::over() const {
  return impl_ != nullptr && impl_->over();
}
