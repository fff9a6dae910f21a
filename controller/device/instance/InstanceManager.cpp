/*
 * Turns the bulk library's connection reports into Instance objects. A connect creates the model's
 * IMemAPI, wraps it in an instance, gives that the device and initializes it; only then does it
 * enter instances_ and reach the observers. A disconnect finds the instance by device path and
 * undoes this. initialize has to come first, because createMemAPI fails without factory_.
 */
#include "InstanceManager.h"

#include <BulkNotificationBridge.h>

#include <algorithm>
#include <utility>

#include "ClassFactory.h"

InstanceManager::InstanceManager(const char* bundleIdentifier)
    : bundleIdentifier_(bundleIdentifier != nullptr ? bundleIdentifier : "") {}

InstanceManager::~InstanceManager() {
  release();
}

void InstanceManager::release() {
  // The list is emptied before the first terminate, so instances() does not hand out a pointer
  // deleted here. A second call finds nothing left to do, which lets the destructor follow
  // terminate.
  for (Instance* instance : std::exchange(instances_, {})) {
    instance->terminate();
    delete instance;
  }
  delete bridge_;
  bridge_ = nullptr;
  factory_.reset();
}

bool InstanceManager::initialize() {
  // The factory stays even when this call returns false, and a later call reuses it.
  if (factory_ == nullptr) factory_ = std::make_unique<MemAPIFactory>(bundleIdentifier_.c_str());
  if (bridge_ != nullptr) return false;
  bridge_ = createBulkNotificationBridge();
  return bridge_ != nullptr;
}

bool InstanceManager::terminate() {
  const std::vector<Instance*> leaving = std::exchange(instances_, {});
  for (Instance* instance : leaving) {
    // Observers get the pointer while the instance still exists, but instances() is already empty
    // by then, unlike in remove.
    notifyEach([&](IInstanceAddRemoveNotification* observer) {
      observer->notifyInstanceRemoved(instance);
    });
    instance->terminate();
    delete instance;
  }
  release();
  return true;
}

bool InstanceManager::createMemAPI(IMemAPI*& out, int vendorId, int productId, int& modelIndex) {
  if (factory_ == nullptr) return false;
  out = factory_->create(vendorId, productId, modelIndex);
  return out != nullptr;
}

IBulkLibProcess* InstanceManager::createBulkNotificationBridge() {
  return new BulkNotificationBridge(this);
}

void InstanceManager::idle() {
  if (bridge_ != nullptr) bridge_->idle();
}

bool InstanceManager::onBulkDevConnectionChangeStart() {
  notifyEach([](IInstanceAddRemoveNotification* observer) {
    observer->notifyInstanceAddRemoveChangeStart();
  });
  return true;
}

bool InstanceManager::onBulkDevConnected(int vendorId, int productId, IUsbBulkDev* device,
                                         IUsbBulk*, int libraryIndex) {
  IMemAPI* memApi = nullptr;
  int modelIndex = 0;
  Instance* instance = nullptr;
  if (!createMemAPI(memApi, vendorId, productId, modelIndex) || memApi == nullptr ||
      !ClassFactory::create(instance, memApi, nullptr)) {
    // Nothing holds the device, so the bulk library can go away.
    if (memApi != nullptr) memApi->Release();
    if (device != nullptr) device->Release();
    return false;
  }
  instance->setLibraryIndex((unsigned short)libraryIndex);
  instance->setModelIndex((unsigned short)modelIndex);
  instance->setBulkDevice(device);
  // An instance that cannot talk to its device would have no device path,
  // so no departure could ever find it: it is dropped unannounced.
  if (!instance->initialize()) {
    // setBulkDevice has already passed the device on, so this path has no Release of its own.
    instance->terminate();
    delete instance;
    return false;
  }
  instances_.push_back(instance);
  notifyEach(
      [&](IInstanceAddRemoveNotification* observer) { observer->notifyInstanceAdded(instance); });
  return true;
}

bool InstanceManager::onBulkDevDisconnected(int, int, std::wstring devicePath) {
  // Vendor and product numbers are ignored because two mixers of the same model share them; the
  // path tells them apart. An unknown path returns false and notifies nobody.
  const auto found = std::find_if(instances_.begin(), instances_.end(), [&](Instance* instance) {
    return instance != nullptr && instance->getAsioDevPath() == devicePath;
  });
  if (found == instances_.end()) return false;
  remove(*found);
  return true;
}

void InstanceManager::remove(Instance* instance) {
  notifyEach(
      [&](IInstanceAddRemoveNotification* observer) { observer->notifyInstanceRemoved(instance); });
  // Looked up only after the observers have run, so no iterator is held across their calls.
  instances_.erase(std::find(instances_.begin(), instances_.end(), instance));
  instance->terminate();
  delete instance;
}

bool InstanceManager::onBulkDevConnectionChangeEnd() {
  notifyEach([](IInstanceAddRemoveNotification* observer) {
    observer->notifyInstanceAddRemoveChangeEnd();
  });
  return true;
}
