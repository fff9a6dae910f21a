/*
 * Presents one device to QML by forwarding to a shared implementation chosen by device id. A new
 * id drops the old implementation, fetches and connects the next, and then signals that the
 * properties changed. After that, the implementation's own signals are relayed one to one. Without
 * an implementation, reads give empty or invalid results and requests return false.
 */
#include "VXDevice.h"

#include "VXDeviceAbstractImpl.h"
#include "VXDeviceService.h"

VXDevice::VXDevice(QObject* parent) : QObject(parent) {}

VXDevice::~VXDevice() = default;

void VXDevice::setDeviceID(const QString& deviceID) {
  if (deviceID == deviceID_) return;
  deviceID_ = deviceID;
  // Disconnecting first means no signal of the old device can arrive under the new id.
  dropImplementation();
  impl_ = VXDeviceService::instance().implementation(deviceID);
  connectImplementation();
  // Emitted once the new implementation is connected, so handlers read the new device. They go out
  // even if it is null, so bindings fall back to the empty results.
  emit deviceIDChanged();
  emit availableChanged();
  emit deviceNameChanged();
  emit modelIDChanged();
  emit versionChanged();
  emit metaDataChanged();
  emit statusChanged();
}

void VXDevice::dropImplementation() {
  if (impl_ == nullptr) return;
  // The class name is needed: this class has its own disconnect, which hides the one of QObject.
  QObject::disconnect(impl_.get(), nullptr, this, nullptr);
  QObject::disconnect(this, nullptr, impl_.get(), nullptr);
  // Destroys the implementation if no other holder is left, so the connections are removed before
  // it.
  impl_.reset();
}

void VXDevice::connectImplementation() {
  if (impl_ == nullptr) return;
  // The connections do not keep the implementation alive; impl_ does that.
  VXDeviceAbstractImpl* impl_p = impl_.get();
  // Signals are joined directly to signals, so arguments pass through unchanged. This one also
  // comes from setDeviceID, so a handler may see deviceIDChanged without a new id having been set
  // here.
  connect(impl_p, &VXDeviceAbstractImpl::deviceIDChanged, this, &VXDevice::deviceIDChanged);
  connect(impl_p, &VXDeviceAbstractImpl::deviceNameChanged, this, &VXDevice::deviceNameChanged);
  connect(impl_p, &VXDeviceAbstractImpl::modelIDChanged, this, &VXDevice::modelIDChanged);
  connect(impl_p, &VXDeviceAbstractImpl::versionChanged, this, &VXDevice::versionChanged);
  connect(impl_p, &VXDeviceAbstractImpl::metaDataChanged, this, &VXDevice::metaDataChanged);
  connect(impl_p, &VXDeviceAbstractImpl::statusChanged, this, &VXDevice::statusChanged);
  connect(impl_p, &VXDeviceAbstractImpl::found, this, &VXDevice::found);
  connect(impl_p, &VXDeviceAbstractImpl::connectSuccessed, this, &VXDevice::connectSuccessed);
  connect(impl_p, &VXDeviceAbstractImpl::connectFailed, this, &VXDevice::connectFailed);
  connect(impl_p, &VXDeviceAbstractImpl::lost, this, &VXDevice::lost);
  connect(impl_p, &VXDeviceAbstractImpl::eventReceived, this, &VXDevice::eventReceived);
}

QVariantMap VXDevice::metaData() const {
  return impl_ != nullptr ? impl_->metaData() : QVariantMap();
}

void VXDevice::setMetaData(const QVariantMap& metaData) {
  // Without an implementation the map is dropped, not kept for a later one.
  if (impl_ != nullptr) impl_->setMetaData(metaData);
}

QString VXDevice::modelID() const {
  return impl_ != nullptr ? impl_->modelID() : QString();
}

QString VXDevice::deviceName() const {
  return impl_ != nullptr ? impl_->deviceName() : QString();
}

QString VXDevice::version() const {
  return impl_ != nullptr ? impl_->version() : QString();
}

VXDevice::DeviceStatus VXDevice::status() const {
  // Without an implementation the status is InvalidDeviceStatus, which a caller can test for.
  return impl_ != nullptr ? impl_->status() : InvalidDeviceStatus;
}

QVariantMap VXDevice::statusOptions() const {
  return impl_ != nullptr ? impl_->statusOptions() : QVariantMap();
}

// The calls below hold their own reference: a QML handler of a signal the
// call emits may change the device id and drop the facade's.
bool VXDevice::requestConnect(const QVariantMap& options) {
  // The copy keeps the implementation alive until the call returns, even if impl_ is replaced
  // meanwhile.
  const std::shared_ptr<VXDeviceAbstractImpl> impl = impl_;
  // False means either no implementation or a refusal by it; available tells the two apart.
  return impl != nullptr && impl->requestConnect(options);
}

// Asks the implementation to end the device connection; the signal connections made above stay in
// place.
bool VXDevice::disconnect() {
  const std::shared_ptr<VXDeviceAbstractImpl> impl = impl_;
  return impl != nullptr && impl->disconnect();
}

bool VXDevice::sendEvent(VXDeviceEventID::ID event, const QVariantMap& options) {
  const std::shared_ptr<VXDeviceAbstractImpl> impl = impl_;
  // The event and its options go on unchecked, and the implementation's answer is returned as it
  // is.
  return impl != nullptr && impl->sendEvent(event, options);
}
