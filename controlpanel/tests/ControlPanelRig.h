#pragma once
// A simulated computer for the control panel: one temporary root for the
// process with the platform's IOUSBLib and the stage tree's bulk plug-in
// installed where the control panel looks for it, the virtual clock, the
// simulated TK/LM/DJ interfaces plugged in through a machine, and the
// shared application.

#include <AppKit/NSApplication.h>
#include <AppKitTesting/MainLoop.h>
#include <Foundation/NSAutoreleasePool.h>
#include <gtest/gtest.h>
#include <sim/SimulatedComputer.h>
#include <sim/SimulatedInterface.h>

#include <memory>
#include <string>
#include <vector>

#include "ProtocolBytes.h"
#include "TemporaryRoot.h"

namespace cptest {

using appkit_testing::advancingAround;
using appkit_testing::kMs;
using appkit_testing::runMainLoopFor;
using appkit_testing::runMainLoopUntil;

// The n-th device of a machine sits here.
inline uint32_t location(size_t n) {
  return 0x14100000 + uint32_t(n) * 0x00100000;
}

class ControlPanelTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Every interface model is listed for the MIDI driver; the devices are
  // plugged in this order (their speeds 2 unless given).
  void start(const std::vector<std::string>& models, const std::vector<uint8_t>& speeds = {});
  bool plug(const std::string& model, size_t position, uint8_t speed = 2);
  void unplug(size_t position);
  sim::SimulatedInterface* device(size_t position);
  // The get (0x53) or set requests for the item the device received.
  static size_t requestsFor(sim::SimulatedInterface* device, const char* item, bool sets = false);
  static void writePreference(const char* key, const char* value);

  // Made by the test before start when it needs its own application class.
  NSApplication* app = nullptr;
  std::unique_ptr<sim::SimulatedComputer> computer;

 private:
  NSAutoreleasePool* pool_ = nullptr;
};

}  // namespace cptest
