/*
 * Connects one accessor to the shared implementation of a device parameter. A change of either id
 * swaps the implementation, moves the signal connections over and then announces the new state.
 * Reads and writes are forwarded with the accessor's channel; without an implementation, reads
 * give an invalid QVariant or 0 and writes do nothing.
 */
#include "VXParameterAccessor.h"

#include "VXParameterAccessorAbstractImpl.h"
#include "VXParameterAccessorService.h"

VXParameterAccessor::VXParameterAccessor(QObject* parent) : QObject(parent) {}

VXParameterAccessor::~VXParameterAccessor() = default;

void VXParameterAccessor::setDeviceID(const QString& deviceID) {
  if (deviceID == deviceID_) return;
  deviceID_ = deviceID;
  // The swap comes before the signals, so a handler of deviceIDChanged already reads the new
  // parameter.
  installImplementation();
  emit deviceIDChanged();
  announceImplementation();
}

void VXParameterAccessor::setParamID(VXParamID::ID paramID) {
  if (paramID == paramID_) return;
  paramID_ = paramID;
  installImplementation();
  emit paramIDChanged();
  announceImplementation();
}

// After the changed key's own signal, so bindings re-read everything.
void VXParameterAccessor::announceImplementation() {
  emit availableChanged();
  emit currentChanged();
  emit channelMaxChanged();
}

void VXParameterAccessor::installImplementation() {
  std::shared_ptr<VXParameterAccessorAbstractImpl> impl =
      VXParameterAccessorService::instance().implementation(deviceID_, paramID_);
  if (impl_ != nullptr) {
    // Other accessors may keep the old implementation alive, and without this its signals would
    // still arrive here.
    QObject::disconnect(impl_.get(), nullptr, this, nullptr);
    QObject::disconnect(this, nullptr, impl_.get(), nullptr);
  }
  // From here the accessor no longer holds the old implementation, which is destroyed if this was
  // its last owner.
  impl_ = std::move(impl);
  if (impl_ == nullptr) return;
  connect(impl_.get(), &VXParameterAccessorAbstractImpl::currentChanged, this, [this](int channel) {
    // Both members are read when the signal arrives, so a new channel or notification setting
    // needs no reconnection. With channel_ at 1, a change on channel 0 is dropped.
    if (notification_ && channel == channel_) emit currentChanged();
  });
  // Passed on whatever the channel or the notification setting.
  connect(impl_.get(), &VXParameterAccessorAbstractImpl::channelMaxChanged, this,
          &VXParameterAccessor::channelMaxChanged);
}

void VXParameterAccessor::setChannel(int channel) {
  // An unchanged channel stays silent, which also ends a two-way binding's loop.
  if (channel == channel_) return;
  channel_ = channel;
  emit channelChanged();
}

void VXParameterAccessor::setNotification(bool notification) {
  if (notification == notification_) return;
  notification_ = notification;
  emit notificationChanged();
}

int VXParameterAccessor::channelMax() const {
  return impl_ != nullptr ? impl_->channelMax() : 0;
}

QVariant VXParameterAccessor::current(ExpressionType type) const {
  return impl_ != nullptr ? impl_->current(type, channel_) : QVariant();
}

QVariant VXParameterAccessor::initial(ExpressionType type) const {
  return impl_ != nullptr ? impl_->initial(type, channel_) : QVariant();
}

QVariant VXParameterAccessor::minimum(ExpressionType type) const {
  return impl_ != nullptr ? impl_->minimum(type, channel_) : QVariant();
}

QVariant VXParameterAccessor::maximum(ExpressionType type) const {
  return impl_ != nullptr ? impl_->maximum(type, channel_) : QVariant();
}

// Held for the call: a handler of currentChanged may re-key this accessor.
void VXParameterAccessor::setCurrent(const QVariant& value, ExpressionType type, bool fineMode) {
  if (const std::shared_ptr<VXParameterAccessorAbstractImpl> impl = impl_; impl != nullptr)
    impl->setCurrent(value, type, channel_, fineMode);
}

void VXParameterAccessor::incDec(int incDecCount, bool fineMode) {
  // The local reference keeps the implementation alive, as in setCurrent, because a step may also
  // emit currentChanged.
  if (const std::shared_ptr<VXParameterAccessorAbstractImpl> impl = impl_; impl != nullptr)
    impl->incDec(incDecCount, channel_, fineMode);
}
