/*
 * Ties one meter, chosen by id and channel, to QML. It is registered with the bridge as an
 * observer of that pair and keeps a pointer to the value, fetched in onInstanceAdded and dropped
 * in onInstanceRemoved; reads and change signals depend on it.
 */
#include "MeterDataAccessor.h"

#include "ParameterModelBridge.h"

MeterDataAccessor::MeterDataAccessor(QObject* parent) : QObject(parent) {}

MeterDataAccessor::~MeterDataAccessor() {
  if (ParameterModelBridge* bridge = ParameterModelBridge::instance()) {
    bridge->removeMeterObserver(this, paramID_, channelNo_);
  }
}

void MeterDataAccessor::setParamID(MeterDataID::ID id) {
  if (id == paramID_) return;
  // Without a channel there is nothing to observe yet; the id is only remembered until
  // setChannelNo binds both.
  if (channelNo_ < 0) {
    paramID_ = id;
    return;
  }
  rebind(id, channelNo_);
}

void MeterDataAccessor::setChannelNo(int channel) {
  if (channel == channelNo_) return;
  rebind(paramID_, channel);
}

void MeterDataAccessor::rebind(MeterDataID::ID id, int channel) {
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  if (bridge == nullptr) return;
  // The removal needs the old pair, so it comes before the fields change.
  bridge->removeMeterObserver(this, paramID_, channelNo_);
  myValue_ = nullptr;
  paramID_ = id;
  channelNo_ = channel;
  bridge->addMeterObserver(this, paramID_, channelNo_);
  // With a mixer already bound, the value is fetched at once instead of waiting for the next
  // onInstanceAdded.
  if (bridge->instanceValid()) onInstanceAdded();
}

void MeterDataAccessor::onInstanceAdded() {
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  if (bridge == nullptr || myValue_ != nullptr) return;
  myValue_ = bridge->getMeterIValue(paramID_, channelNo_, peekMeter_);
  if (myValue_ != nullptr) emit notifyParamIDChanged();
}

void MeterDataAccessor::onInstanceRemoved() {
  myValue_ = nullptr;
}

void MeterDataAccessor::onValueChanged() {
  if (myValue_ != nullptr) emit valueChanged();
}

QVariant MeterDataAccessor::value(ExpressionType type) const {
  if (myValue_ == nullptr || type != NUMBER) return 0;
  return myValue_->getValue();
}

bool MeterDataAccessor::isActive() {
  return myValue_ != nullptr;
}
