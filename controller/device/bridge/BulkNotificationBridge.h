#pragma once
// Loads the bulk libraries, observes their device lists and, on the main
// thread, turns each change into the manager's departure and arrival calls.

#include <CoreFoundation/CoreFoundation.h>
#include <USBBulk/IUsbBulk.h>
#include <USBBulk/IUsbBulkDev.h>

#include <string>
#include <vector>

#include "BulkLibraries.h"
#include "IBulkNotification.h"
#include "MutexBulkLibProcess.h"

class BulkObserver;
class InstanceManager;

class BulkNotificationBridge : public IBulkNotification, public MutexBulkLibProcess {
 public:
  // One listed device. Two records are the same device when vendor, product,
  // library and path are equal. The device object is only valid during the
  // update that opened it.
  struct DATA {
    int vendorId;
    int productId;
    IUsbBulk* library;
    IUsbBulkDev* device;
    std::wstring devicePath;
    int libraryIndex;
  };

  // The manager may be null.
  explicit BulkNotificationBridge(InstanceManager* manager);
  BulkNotificationBridge(const BulkNotificationBridge&) = delete;
  BulkNotificationBridge& operator=(const BulkNotificationBridge&) = delete;
  ~BulkNotificationBridge() override;

  // A library's thread (the main thread's run loop).
  void notifyBulkDevConnectionChanged() override;
  // Compares the libraries' device list with the last one and reports the
  // differences; true.
  virtual bool update();
  // Main thread: an update when a change was reported (the first idle always).
  void idle() override;

  const std::vector<DATA>& devices() const { return devices_; }

 protected:
  // Removes the observer from both libraries and waits for a call under way.
  void withdraw();

 private:
  std::vector<DATA> listDevices();

  std::vector<DATA> devices_;
  IUsbBulk* libraries_[kBulkLibCount] = {nullptr, nullptr};
  CFPlugInRef plugIns_[kBulkLibCount] = {nullptr, nullptr};
  BulkObserver* observer_;
  InstanceManager* manager_;
  bool changed_ = true;
};
