/*
 * Joins a list facade to the shared search implementation: the constructor fetches it and relays
 * its signals, and the getters and the request forward to it.
 */
#include "VXDeviceList.h"

#include "VXDeviceListAbstractImpl.h"
#include "VXDeviceListService.h"

VXDeviceList::VXDeviceList(QObject* parent)
    : QObject(parent), impl_(VXDeviceListService::instance().implementation()) {
  // Without an implementation the facade still answers: no ids, not searching, request refused.
  if (impl_ == nullptr) return;
  connect(impl_.get(), &VXDeviceListAbstractImpl::deviceIDsChanged, this,
          &VXDeviceList::deviceIDsChanged);
  connect(impl_.get(), &VXDeviceListAbstractImpl::searchingDeviceChanged, this,
          &VXDeviceList::searchingDeviceChanged);
}

VXDeviceList::~VXDeviceList() = default;

QStringList VXDeviceList::deviceIDs() const {
  return impl_ != nullptr ? impl_->deviceIDs() : QStringList();
}

bool VXDeviceList::searchingDevice() const {
  return impl_ != nullptr && impl_->searchingDevice();
}

bool VXDeviceList::requestSearchDevice() {
  // The local copy keeps the implementation alive for the call, even if a signal handler destroys
  // this list.
  const std::shared_ptr<VXDeviceListAbstractImpl> impl = impl_;
  return impl != nullptr && impl->requestSearchDevice();
}
