#pragma once
// A simulated computer with one mixer whose reboots go through the USB bus,
// the bulk plug-in bundle of the stage tree installed in the root's
// extensions folder, and a Qt main loop on virtual time that a driver thread
// moves on until the test's condition holds. The update engine's tests and
// the firmware updater's run on it.

#include <gtest/gtest.h>
#include <sim/SimulatedComputer.h>
#include <sim/SimulatedMixer.h>

#include <QCoreApplication>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace updatertest {

inline constexpr uint32_t kMixerLocation = 0x14200000;

// 16-byte version records of the update protocol: name and version, 0-padded.
std::string versionRecords(const std::vector<std::pair<std::string, std::string>>& entries);

class MixerLoopRig : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes the computer, calls make on the main thread, then advances virtual
  // time until done() holds (checked on the main thread every 5 ms) or
  // limitMs of virtual time passed; unmake runs once the loop has ended,
  // while the computer is still there.
  void runLoop(const std::function<void()>& make, const std::function<bool()>& done,
               uint64_t limitMs, const std::function<void()>& unmake);
  // The application each loop runs on; a fixture that shows windows makes a
  // GUI application.
  virtual std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv);
  // Virtual nanoseconds since the loop began.
  uint64_t elapsedNanos() const;

  sim::SimulatedMixer& mixer() { return *mixer_; }
  sim::SimulatedComputer& computer() { return *computer_; }

  // The mixer plugged in ("QK10", "QK20"); none when empty.
  std::string model = "QK20";
  // Called with the mixer once it is made, before make.
  std::function<void(sim::SimulatedMixer&)> prepareMixer;
  // How long each reboot keeps the mixer off the bus, in order; once they
  // are used up, rebootMs.
  std::deque<uint64_t> rebootsMs;
  uint64_t rebootMs = 2000;

 private:
  std::unique_ptr<sim::SimulatedComputer> computer_;
  std::shared_ptr<sim::SimulatedMixer> mixer_;
  std::vector<std::thread> reboots_;
  uint64_t startedAt_ = 0;
};

}  // namespace updatertest
