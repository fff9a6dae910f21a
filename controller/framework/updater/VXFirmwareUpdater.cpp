/*
 * Passes calls and signals between the user interface and two objects behind it: a downloader made
 * once with the facade, and an implementation replaced whenever the device id changes. Getters and
 * commands go down to whichever object is responsible, and its signals are relayed upwards
 * unchanged. Either pointer may be null, so each access checks it first and otherwise gives a
 * default or does nothing. A device id has to be set before options or an update can have an
 * effect.
 */
#include "VXFirmwareUpdater.h"

#include <new>

#include "VXFirmwareDownloaderImpl.h"
#include "VXFirmwareUpdaterAbstractImpl.h"
#include "VXFirmwareUpdaterImplFactory.h"

// The downloader is a QObject child and is freed with the facade. Allocation does not throw, so a
// failure leaves a null pointer and the getters answer their defaults.
VXFirmwareUpdater::VXFirmwareUpdater(QObject* parent)
    : QObject(parent), downloader_(new (std::nothrow) VXFirmwareDownloaderImpl(this)) {
  if (downloader_ == nullptr) return;
  using D = VXFirmwareDownloaderImpl;
  // Signals are connected directly to signals, so a notification of the downloader appears as the
  // facade's own.
  connect(downloader_, &D::fetchAvailableChanged, this, &VXFirmwareUpdater::fetchAvailableChanged);
  connect(downloader_, &D::downloadAvailableChanged, this,
          &VXFirmwareUpdater::downloadAvailableChanged);
  connect(downloader_, &D::fetchingChanged, this, &VXFirmwareUpdater::fetchingChanged);
  connect(downloader_, &D::downloadingChanged, this, &VXFirmwareUpdater::downloadingChanged);
  connect(downloader_, &D::fetchStarted, this, &VXFirmwareUpdater::fetchStarted);
  connect(downloader_, &D::downloadStarted, this, &VXFirmwareUpdater::downloadStarted);
  connect(downloader_, &D::fetchFinished, this, &VXFirmwareUpdater::fetchFinished);
  connect(downloader_, &D::downloadFinished, this, &VXFirmwareUpdater::downloadFinished);
}

// The implementation has no parent to free it, so it is deleted here; the downloader follows in
// the QObject destructor.
VXFirmwareUpdater::~VXFirmwareUpdater() {
  delete impl_;
}

// The same id again does nothing, so a running update is not thrown away. For a new id,
// deviceIDChanged goes out while the previous implementation still answers the getters; the
// signals after the exchange make bindings read the new one.
void VXFirmwareUpdater::setDeviceID(const QString& deviceID) {
  if (deviceID == deviceID_) return;
  deviceID_ = deviceID;
  emit deviceIDChanged();
  releaseImplementation();
  // Whatever the new implementation emits while it is built does not reach
  // the facade: nothing is connected yet.
  impl_ = VXFirmwareUpdaterImplFactory::createVXImpl(deviceID);
  connectImplementation();
  // The new implementation may have set its status or availability while it was being built,
  // unheard by the facade. Announcing the properties here makes bindings read that state.
  emit optionsChanged();
  emit updateStatusMessageChanged();
  emit updateVersionChanged();
  emit updateAvailableChanged();
  emit updatingChanged();
  emit availableChanged();
}

// A handler of one of the implementation's own signals may change the
// device id, so the old implementation can be in the middle of emitting:
// it is cut off at once and deleted once control is back in the event loop.
void VXFirmwareUpdater::releaseImplementation() {
  if (impl_ == nullptr) return;
  // Without this the old object could still relay signals until its deferred deletion, and they
  // would look like news from the new implementation.
  QObject::disconnect(impl_, nullptr, this, nullptr);
  QObject::disconnect(this, nullptr, impl_, nullptr);
  impl_->deleteLater();
  impl_ = nullptr;
}

// Called after the implementation is complete; with none there is nothing to relay.
void VXFirmwareUpdater::connectImplementation() {
  if (impl_ == nullptr) return;
  using I = VXFirmwareUpdaterAbstractImpl;
  connect(impl_, &I::deviceIDChanged, this, &VXFirmwareUpdater::deviceIDChanged);
  connect(impl_, &I::optionsChanged, this, &VXFirmwareUpdater::optionsChanged);
  connect(impl_, &I::updateStatusMessageChanged, this,
          &VXFirmwareUpdater::updateStatusMessageChanged);
  connect(impl_, &I::updateVersionChanged, this, &VXFirmwareUpdater::updateVersionChanged);
  connect(impl_, &I::updateAvailableChanged, this, &VXFirmwareUpdater::updateAvailableChanged);
  connect(impl_, &I::updatingChanged, this, &VXFirmwareUpdater::updatingChanged);
  connect(impl_, &I::updateStarted, this, &VXFirmwareUpdater::updateStarted);
  connect(impl_, &I::updateFinished, this, &VXFirmwareUpdater::updateFinished);
}

QVariantMap VXFirmwareUpdater::options() const {
  return impl_ != nullptr ? impl_->options() : QVariantMap();
}

// Options given while no implementation exists are dropped and not kept for a later one, so set
// the device id first. The optionsChanged signal comes from the implementation, not from here.
void VXFirmwareUpdater::setOptions(const QVariantMap& options) {
  if (impl_ != nullptr) impl_->setOptions(options);
}

bool VXFirmwareUpdater::fetchAvailable() const {
  return downloader_ != nullptr && downloader_->isFetchAvailable();
}

bool VXFirmwareUpdater::fetching() const {
  return downloader_ != nullptr && downloader_->isFetching();
}

bool VXFirmwareUpdater::downloadAvailable() const {
  return downloader_ != nullptr && downloader_->isDownloadAvailable();
}

bool VXFirmwareUpdater::downloading() const {
  return downloader_ != nullptr && downloader_->isDownloading();
}

// -1 means there is no downloader, which keeps that case apart from a progress of 0.
double VXFirmwareUpdater::downloadProgress() const {
  return downloader_ != nullptr ? downloader_->downloadingProgress() : -1.0;
}

double VXFirmwareUpdater::downloadSize() const {
  return downloader_ != nullptr ? double(downloader_->downloadSize()) : -1.0;
}

bool VXFirmwareUpdater::updateAvailable() const {
  return impl_ != nullptr && impl_->isUpdateAvailable();
}

bool VXFirmwareUpdater::updating() const {
  return impl_ != nullptr && impl_->isUpdating();
}

// -1 means that no device id has chosen an implementation; 0 is a real answer from one.
double VXFirmwareUpdater::updateProgress() const {
  return impl_ != nullptr ? impl_->updatingProgress() : -1.0;
}

double VXFirmwareUpdater::updateSize() const {
  return impl_ != nullptr ? double(impl_->updateSize()) : -1.0;
}

QString VXFirmwareUpdater::updateStatusMessage() const {
  return impl_ != nullptr ? impl_->updateStatusMessage() : QString();
}

QVariantMap VXFirmwareUpdater::updateVersion() const {
  return impl_ != nullptr ? impl_->updateVersion() : QVariantMap();
}

void VXFirmwareUpdater::fetch() {
  if (downloader_ != nullptr) downloader_->fetch();
}

void VXFirmwareUpdater::cancelFetch() {
  if (downloader_ != nullptr) downloader_->cancelFetch();
}

void VXFirmwareUpdater::download() {
  if (downloader_ != nullptr) downloader_->download();
}

void VXFirmwareUpdater::cancelDownload() {
  if (downloader_ != nullptr) downloader_->cancelDownload();
}

// Only passes the request on. How it went is told later by updateFinished; without an
// implementation no signal follows at all.
void VXFirmwareUpdater::update() {
  if (impl_ != nullptr) impl_->update();
}

void VXFirmwareUpdater::cancelUpdate() {
  if (impl_ != nullptr) impl_->cancelUpdate();
}
