#pragma once
// The application's side of the device layer, as small as the tests need:
// it creates the manager, registers, initialises, binds the first instance
// that arrives with its hardware facade, runs the initial synchronisation,
// and restarts the layer once when the bound device gives no firmware
// version within 3000 ms.

#include <ClassFactory.h>
#include <IInstanceAddRemoveNotification.h>
#include <Instance.h>
#include <InstanceManager.h>

#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "BoundHardware.h"
#include "RecordingInstanceObserver.h"

namespace devicetest {

class TestApplication : public IInstanceAddRemoveNotification {
 public:
  static constexpr int kFirmwareWaitMs = 3000;

  TestApplication();
  // Terminates and drops the manager.
  ~TestApplication();
  TestApplication(const TestApplication&) = delete;
  TestApplication& operator=(const TestApplication&) = delete;

  void notifyInstanceAddRemoveChangeStart() override;
  void notifyInstanceAdded(IInstance* instance) override;
  void notifyInstanceRemoved(IInstance* instance) override;
  void notifyInstanceAddRemoveChangeEnd() override;

  InstanceManager& manager() { return *manager_; }
  Instance* bound() const { return bound_; }
  // The bound instance's facade, initialised; null while none is bound.
  BoundHardware* hardware() const { return hardware_.get(); }
  RecordingInstanceObserver& observer() { return observer_; }
  // "start", "added", "removed", "end" in the order they came.
  std::vector<std::string> events;
  int restarts() const { return restarts_; }

 private:
  void unbind();
  void checkFirmware();

  InstanceManager* manager_ = nullptr;
  Instance* bound_ = nullptr;
  std::unique_ptr<BoundHardware> hardware_;
  RecordingInstanceObserver observer_;
  QTimer firmwareCheck_;
  int restarts_ = 0;
};

}  // namespace devicetest
