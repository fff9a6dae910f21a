#include "TestApplication.h"

namespace devicetest {

TestApplication::TestApplication() {
  ClassFactory::create(manager_, this, nullptr);
  manager_->registerNotification(this);
  manager_->initialize();
  firmwareCheck_.setSingleShot(true);
  QObject::connect(&firmwareCheck_, &QTimer::timeout, [this] { checkFirmware(); });
}

TestApplication::~TestApplication() {
  manager_->terminate();
  delete manager_;
}

void TestApplication::notifyInstanceAddRemoveChangeStart() {
  events.push_back("start");
}

void TestApplication::notifyInstanceAddRemoveChangeEnd() {
  events.push_back("end");
}

void TestApplication::notifyInstanceAdded(IInstance* instance) {
  events.push_back("added");
  if (bound_ != nullptr) return;
  bound_ = dynamic_cast<Instance*>(instance);
  if (bound_ == nullptr) return;
  bound_->registerNotification(&observer_);
  initialSync();
  firmwareCheck_.start(kFirmwareWaitMs);
}

void TestApplication::notifyInstanceRemoved(IInstance* instance) {
  events.push_back("removed");
  if (bound_ == nullptr || static_cast<IInstance*>(bound_) != instance) return;
  bound_->unregisterNotification(&observer_);
  bound_ = nullptr;
  firmwareCheck_.stop();
}

void TestApplication::initialSync() {
  bound_->queryAllPrms();
  for (unsigned short id = 264; id <= 268; ++id) bound_->queryPrm(id, 0);
  bound_->queryPortStatus();
  bound_->queryFirmwareVersion();
  bound_->queryModelIDRequest();
}

void TestApplication::checkFirmware() {
  if (bound_ == nullptr || bound_->isAvailable() || restarts_ > 0) return;
  ++restarts_;
  bound_->unregisterNotification(&observer_);
  bound_->terminate();
  bound_ = nullptr;
  manager_->unregisterNotification(this);
  manager_->terminate();
  manager_->registerNotification(this);
  manager_->initialize();
}

}  // namespace devicetest
