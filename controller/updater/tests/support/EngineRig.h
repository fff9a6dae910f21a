#pragma once
// The update engine end to end: a simulated computer with a QK20 mixer whose
// reboots go through the USB bus, the bulk plug-in bundle of the stage tree
// installed in the root's extensions folder, and a Qt main loop on virtual
// time that a driver thread moves on until the test's condition holds.

#include <gtest/gtest.h>
#include <sim/SimulatedComputer.h>
#include <sim/SimulatedMixer.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CommandManager.h"

namespace updatertest {

inline constexpr uint32_t kMixerLocation = 0x14200000;

// One signal of the engine, in order.
struct EngineEvent {
  enum Kind { Request, Done, Progress, Transmitted } kind;
  bool error = false;
  int id = 0;
  int value = 0;
  uint64_t at = 0;  // virtual nanoseconds since the run began
};

// 16-byte version records of the update protocol: name and version, 0-padded.
std::string versionRecords(const std::vector<std::pair<std::string, std::string>>& entries);

class EngineRig : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the main loop: makes the computer and the engine, calls start on the
  // main thread, then advances virtual time until done() holds (checked on
  // the main thread after every event) or limitMs of virtual time passed.
  // answer gives commandDone's out-parameter; 0 unless set.
  void run(const std::function<void(CommandManager&)>& start, const std::function<bool()>& done,
           uint64_t limitMs);

  static std::string udf(const char* name);
  std::vector<EngineEvent> dones() const;
  int count(EngineEvent::Kind kind, int id, bool error = false) const;
  std::vector<int> progress() const;

  sim::SimulatedMixer& mixer() { return *mixer_; }
  sim::SimulatedComputer& computer() { return *computer_; }

  // Called on every commandDone; returns the answer.
  std::function<int(bool, int)> answer;
  // Called with the engine once it is made, before start.
  std::function<void(sim::SimulatedMixer&)> prepareMixer;
  std::function<void(CommandManager&)> onEvent;
  std::vector<EngineEvent> events;
  // How long a reboot keeps the mixer off the bus.
  uint64_t rebootMs = 2000;
  bool stopped = false;

 private:
  std::unique_ptr<sim::SimulatedComputer> computer_;
  std::shared_ptr<sim::SimulatedMixer> mixer_;
  std::vector<std::thread> reboots_;
  uint64_t startedAt_ = 0;
};

}  // namespace updatertest
