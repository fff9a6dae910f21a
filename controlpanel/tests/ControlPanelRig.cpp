/*
 * Gives each control panel test a fresh simulated computer on a virtual clock. SetUp clears stored
 * preferences, switches the clock and opens an autorelease pool; start() then supplies an
 * application if the test made none and boots a machine with the requested devices. TearDown takes
 * this apart again, while the staged plug-in root stays for the whole process. Devices are
 * addressed by position, which location() turns into a bus location.
 */
#include "ControlPanelRig.h"

#include <PlatformClock/PlatformClock.h>
#include <sim/InterfaceModels.h>

#include "ControlPanelNibs.h"
#include "ControlPanelTexts.h"
#include "StagedBulkPlugIn.h"
#include "USBControlPanelApp.h"

namespace cptest {

namespace {

// One root for the process: the plug-ins register their factories once.
TemporaryRoot& root() {
  static TemporaryRoot* shared = [] {
    auto* made = newProcessRoot();
    stageBulkPlugIn(*made);
    RegisterControlPanelNibs();
    return made;
  }();
  return *shared;
}

void clearPreference(const char* key) {
  Owned<CFStringRef> domain = makeString(APPLICATION_ID);
  Owned<CFStringRef> name = makeString(key);
  // A null value removes the key. User and host must match those in writePreference, or the stored
  // value would stay.
  CFPreferencesSetValue(name.get(), nullptr, domain.get(), kCFPreferencesAnyUser,
                        kCFPreferencesAnyHost);
  CFPreferencesSynchronize(domain.get(), kCFPreferencesAnyUser, kCFPreferencesAnyHost);
}

}  // namespace

void ControlPanelTest::SetUp() {
  ASSERT_FALSE(root().path().empty());
  // Preferences outlive a test, so a version or model list written by an earlier one would
  // otherwise show up here.
  for (const char* key : {"BulkModels", VERSION_KEY, COPYRIGHT_KEY}) clearPreference(key);
  platform::clock::useVirtualClock();
  pool_ = new NSAutoreleasePool;
}

void ControlPanelTest::TearDown() {
  // The computer stops while the pool, the application and the virtual clock are still in place;
  // the real clock returns last.
  computer.reset();
  pool_->drain();
  if (app != nullptr) app->release();
  app = nullptr;
  platform::clock::useRealClock();
}

void ControlPanelTest::start(const std::vector<std::string>& models,
                             const std::vector<uint8_t>& speeds) {
  if (app == nullptr) app = new USBControlPanelApp;
  sim::Machine machine;
  machine.writesBulkModels = true;
  for (const sim::DeviceModel& model : sim::interfaceDeviceModels())
    machine.bulkModels.push_back(model.name);
  // TK10 is added by hand to the interface models: it gives tests a device without bulk ports.
  machine.bulkModels.push_back("TK10");
  for (size_t n = 0; n < models.size(); ++n) {
    // Positions beyond the end of speeds get 2: speeds {3} with two devices gives 3 and 2.
    sim::MachineDevice device{models[n], location(n), "", 0x0100,
                              n < speeds.size() ? speeds[n] : uint8_t(2)};
    machine.devices.push_back(device);
  }
  std::string error;
  advancingAround([&] { computer = sim::SimulatedComputer::start(machine, error); });
  ASSERT_NE(computer, nullptr) << error;
}

bool ControlPanelTest::plug(const std::string& model, size_t position, uint8_t speed) {
  std::string error;
  const sim::MachineDevice device{model, location(position), "", 0x0100, speed};
  return advancingAround([&] { return computer->plug(device, error); });
}

void ControlPanelTest::unplug(size_t position) {
  computer->unplug(location(position));
}

sim::SimulatedInterface* ControlPanelTest::device(size_t position) {
  // Null when nothing with a MIDI port sits there or the port is of another type. The pointer is
  // borrowed.
  const auto ports = computer->midiPorts(location(position));
  return ports.empty() ? nullptr : dynamic_cast<sim::SimulatedInterface*>(ports[0].get());
}

size_t ControlPanelTest::requestsFor(sim::SimulatedInterface* device, const char* item, bool sets) {
  size_t count = 0;
  for (const Bytes& request : device->requests()) {
    if (request.size() != 14 || request[10] != uint8_t(item[0]) || request[11] != uint8_t(item[1]))
      continue;
    // Counts gets when sets is false and sets when it is true: for byte 0x31 the comparison is
    // false, which differs from true, so it counts as a set.
    if ((request[12] == 0x53) != sets) ++count;
  }
  return count;
}

void ControlPanelTest::writePreference(const char* key, const char* value) {
  Owned<CFStringRef> domain = makeString(APPLICATION_ID);
  Owned<CFStringRef> name = makeString(key);
  Owned<CFStringRef> text = makeString(value);
  CFPreferencesSetValue(name.get(), text.get(), domain.get(), kCFPreferencesAnyUser,
                        kCFPreferencesAnyHost);
  CFPreferencesSynchronize(domain.get(), kCFPreferencesAnyUser, kCFPreferencesAnyHost);
}

}  // namespace cptest
