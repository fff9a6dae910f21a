/*
 * Keeps a list of the connected bulk devices and reports how it changes. A library event only sets
 * a flag; idle then takes the flag and runs update, which lists the devices afresh, compares the
 * result with devices_ and calls the manager. Each listing opens the devices again, so update must
 * hand every opened object to the manager or release it. Between updates the stored records serve
 * only as identities, with null device pointers.
 */
#include "BulkNotificationBridge.h"

#include <InstanceManager.h>
#include <PlugInLookup.h>

#include <algorithm>
#include <cstdlib>

#include "BulkObserver.h"
#include "DevicePath.h"

namespace {

// The device pointer is left out because each listing opens new objects, so it would differ even
// for an unchanged device.
bool sameDevice(const BulkNotificationBridge::DATA& a, const BulkNotificationBridge::DATA& b) {
  return a.vendorId == b.vendorId && a.productId == b.productId && a.library == b.library &&
         a.devicePath == b.devicePath;
}

bool listed(const std::vector<BulkNotificationBridge::DATA>& list,
            const BulkNotificationBridge::DATA& record) {
  return std::any_of(list.begin(), list.end(), [&](const BulkNotificationBridge::DATA& entry) {
    return sameDevice(entry, record);
  });
}

}  // namespace

BulkNotificationBridge::BulkNotificationBridge(InstanceManager* manager)
    : observer_(new BulkObserver(this)), manager_(manager) {
  // Each reference is kept in plugIns_ as well as in the global table, so the destructor can tell
  // which ones this bridge obtained.
  for (int i = 0; i < kBulkLibCount; ++i) {
    if (GetPlugInRef_BulkLib(g_bulkLibInfos[i].path, &plugIns_[i]) == kPlugInFound) {
      g_bulkLibPlugins[i] = plugIns_[i];
    }
  }
  // A library that yields no object or no interface leaves its slot null, and the later loops skip
  // null slots.
  for (int i = 0; i < kBulkLibCount; ++i) {
    IUnknown* object = CreateIUnknown(IID_IUsbBulk, g_bulkLibInfos[i].factory);
    if (object == nullptr) continue;
    LPVOID answer = nullptr;
    if (object->QueryInterface(IID_IUsbBulk.cfBytes(), &answer) >= 0 && answer != nullptr) {
      libraries_[i] = static_cast<IUsbBulk*>(answer);
      libraries_[i]->RegisterObserver(USBBULK_EVENT_DEVICE_CHANGED, observer_);
    }
    // QueryInterface gave libraries_ a reference of its own, so the first one can go.
    object->Release();
  }
}

BulkNotificationBridge::~BulkNotificationBridge() {
  withdraw();
  for (IUsbBulk*& library : libraries_) {
    if (library != nullptr) library->Release();
    library = nullptr;
  }
  for (int i = 0; i < kBulkLibCount; ++i) {
    if (plugIns_[i] == nullptr) continue;
    // The global slot is cleared only if it still holds this bridge's reference; one put there by
    // another bridge stays.
    if (g_bulkLibPlugins[i] == plugIns_[i]) g_bulkLibPlugins[i] = nullptr;
    CFRelease(plugIns_[i]);
    plugIns_[i] = nullptr;
  }
  observer_->Release();
}

// Leaves libraries_ filled, because the destructor still has to release them. A derived destructor
// may call this before the base destructor does so again.
void BulkNotificationBridge::withdraw() {
  for (IUsbBulk* library : libraries_) {
    if (library != nullptr) library->RegisterObserver(0, observer_);
  }
  observer_->detach();
}

void BulkNotificationBridge::notifyBulkDevConnectionChanged() {
  lock();
  changed_ = true;
  unlock();
}

void BulkNotificationBridge::idle() {
  lock();
  const bool changed = changed_;
  changed_ = false;
  unlock();
  if (changed) update();
}

std::vector<BulkNotificationBridge::DATA> BulkNotificationBridge::listDevices() {
  std::vector<DATA> list;
  for (int index = 0; index < kBulkLibCount; ++index) {
    IUsbBulk* library = libraries_[index];
    if (library == nullptr) continue;
    // Zeroed so that the free below gets a null pointer, which it ignores, if GetDevs fails
    // without setting the array.
    tagUBDEVDATA data{};
    if (library->GetDevs(&data) < 0 || data.count == 0) {
      std::free(data.devices);
      continue;
    }
    for (uint32_t j = 0; j < data.count; ++j) {
      IUsbBulkDev* device = nullptr;
      if (library->OpenDev(j, &device) < 0 || device == nullptr) continue;
      uint32_t ports = 0;
      // A device without ports is left out of the list, so one that was listed before counts as
      // disconnected.
      if (device->GetPorts(&ports) < 0 || ports == 0) {
        device->Release();
        continue;
      }
      const tagUBDEVINFO& entry = data.devices[j];
      list.push_back(DATA{entry.vendorID, entry.productID, library, device,
                          devicePathOf(entry.deviceUID), index});
    }
    std::free(data.devices);
  }
  return list;
}

bool BulkNotificationBridge::update() {
  std::vector<DATA> fresh = listDevices();
  if (manager_ != nullptr) {
    // With old list A, B and fresh list B, C, A is not in fresh, so oldKept is false and only the
    // second round runs: A is disconnected, C connected, and B's new object released below.
    const bool oldKept = std::all_of(devices_.begin(), devices_.end(),
                                     [&](const DATA& record) { return listed(fresh, record); });
    const bool noneNew = std::all_of(fresh.begin(), fresh.end(),
                                     [&](const DATA& record) { return listed(devices_, record); });
    // The libraries reported a change, yet the list looks the same: the
    // devices were replaced (unplugged and plugged in again).
    if (oldKept && noneNew) {
      manager_->onBulkDevConnectionChangeStart();
      for (const DATA& old : devices_) {
        manager_->onBulkDevDisconnected(old.vendorId, old.productId, old.devicePath);
      }
      manager_->onBulkDevConnectionChangeEnd();
      // Emptying the old list makes the round below report each fresh device as connected. With A
      // in both lists, the manager hears A leave in the first round and arrive in the second.
      devices_.clear();
    }
    manager_->onBulkDevConnectionChangeStart();
    for (const DATA& old : devices_) {
      if (!listed(fresh, old)) {
        manager_->onBulkDevDisconnected(old.vendorId, old.productId, old.devicePath);
      }
    }
    for (DATA& record : fresh) {
      if (listed(devices_, record)) continue;
      // The device object now belongs to the manager.
      manager_->onBulkDevConnected(record.vendorId, record.productId, record.device, record.library,
                                   record.libraryIndex);
      // Cleared so that the release loop below skips the object the manager now owns.
      record.device = nullptr;
    }
    manager_->onBulkDevConnectionChangeEnd();
  }
  // What is left are devices the manager already knows, or the whole list when there is no
  // manager.
  for (DATA& record : fresh) {
    if (record.device != nullptr) record.device->Release();
    record.device = nullptr;
  }
  devices_ = std::move(fresh);
  return true;
}
