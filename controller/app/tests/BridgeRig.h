#pragma once
// The application's bridge over the device layer as it runs: the rig of the
// device layer's tests (the real bulk plug-in, the Core MIDI stand-in and
// simulated mixers on virtual time, the main thread on the platform's Qt
// event dispatcher), with the bridge in place of their application double.

#include <HardwareWrapper.h>
#include <MyValue.h>
#include <ParameterModelBridge.h>

#include <QByteArray>
#include <memory>
#include <string>
#include <vector>

#include "DeviceLayerRig.h"
#include "mixer/HostRequest.h"

namespace apptest {

using devicetest::kMs;
using devicetest::onMainAdvancing;
using devicetest::runFor;
using devicetest::runUntil;

// An accessor stand-in that writes what it is told into a shared log.
class LoggingObserver : public IParameterModelObserver {
 public:
  LoggingObserver(std::string name, std::vector<std::string>& log)
      : name_(std::move(name)), log_(log) {}
  void onInstanceAdded() override { log_.push_back(name_ + " added"); }
  void onInstanceRemoved() override { log_.push_back(name_ + " removed"); }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

// The factory presets the build writes into the stage tree, copied into the
// simulated computer's root, where the staged application finds them.
bool installFactoryPresets();

// What a mixer understood of the computer's bytes, message by message.
std::vector<sim::mixer::HostRequest> requestsIn(const bulktest::Bytes& bytes);
size_t countOf(const std::vector<sim::mixer::HostRequest>& requests,
               sim::mixer::HostRequestKind kind);

class BridgeTest : public devicetest::DeviceLayerTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  void startBridge();
  void stopBridge();
  // A mixer of the model plugged in, the bridge started and bound to it, and
  // ready; records, when given, are the mixer's firmware version.
  devicetest::PluggedMixer bindReady(const std::string& model = "QK20",
                                     const std::string& records = "");
  // Bound and told the observers: the second add/remove signal has come.
  bool ready() const { return addRemoveSignals >= 2; }
  // The bound device's value model; null while none is bound.
  HardwareWrapper* boundModel() const;
  MyValue* statusValue(int index, int sub) const;
  // The bound device's microphone EQ chunk bytes.
  QByteArray micEqBytes() const;
  // What the mixer understood while the call ran on the main thread and the
  // loop ran on for the stretch after it.
  std::vector<sim::mixer::HostRequest> requestsDuring(const devicetest::PluggedMixer& mixer,
                                                      const std::function<void()>& call,
                                                      uint64_t after = 200 * kMs);

  std::unique_ptr<ParameterModelBridge> bridge;
  int addRemoveSignals = 0;
};

}  // namespace apptest
