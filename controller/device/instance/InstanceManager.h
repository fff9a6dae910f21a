#pragma once
// One device instance for every connected mixer that a bulk library reports
// and a model plug-in serves, on the main thread; the application hears of
// additions and removals through IInstanceAddRemoveNotification.

#include <IBulkLibProcess.h>
#include <MemAPIFactory.h>
#include <USBBulk/IUsbBulk.h>
#include <USBBulk/IUsbBulkDev.h>

#include <memory>
#include <string>
#include <vector>

#include "IInstanceAddRemoveNotification.h"
#include "Instance.h"
#include "TNotificationContainer.h"

class InstanceManager : public TNotificationContainer<IInstanceAddRemoveNotification> {
 public:
  // A null or empty identifier names the main bundle.
  explicit InstanceManager(const char* bundleIdentifier);
  InstanceManager(const InstanceManager&) = delete;
  InstanceManager& operator=(const InstanceManager&) = delete;
  // Whatever terminate left, unannounced.
  ~InstanceManager() override;

  // The model plug-in factory once, then the device list bridge; false when
  // a bridge already exists or none could be made.
  virtual bool initialize();
  // Removes every instance (announced), then the bridge and the factory.
  virtual bool terminate();
  virtual bool createMemAPI(IMemAPI*& out, int vendorId, int productId, int& modelIndex);
  virtual IBulkLibProcess* createBulkNotificationBridge();
  virtual void idle();
  virtual bool onBulkDevConnectionChangeStart();
  // Takes over the device reference, also when no instance comes of it.
  virtual bool onBulkDevConnected(int vendorId, int productId, IUsbBulkDev* device,
                                  IUsbBulk* library, int libraryIndex);
  virtual bool onBulkDevDisconnected(int vendorId, int productId, std::wstring devicePath);
  virtual bool onBulkDevConnectionChangeEnd();

  const std::vector<Instance*>& instances() const { return instances_; }

 protected:
  // Terminates and destroys the instances without telling anyone, then the
  // bridge and the factory.
  void release();

 private:
  void remove(Instance* instance);

  IBulkLibProcess* bridge_ = nullptr;
  std::vector<Instance*> instances_;
  std::unique_ptr<MemAPIFactory> factory_;
  std::string bundleIdentifier_;
};
