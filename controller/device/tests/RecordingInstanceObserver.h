/*
 * Collects an instance's notifications as texts in one list, in the order they arrive. Level
 * meters go to a list of their own, and decibel meters are dropped, so meter traffic never mixes
 * with the lines a test compares. The firmware version is kept a second time as a plain string for
 * direct checks. The instance pointer passed with many of the calls is not recorded, so one
 * observer on several instances could not tell them apart.
 */
#pragma once
// An instance observer that writes every call it gets as one line.

#include <IInstanceNotification.h>

#include <string>
#include <vector>

namespace devicetest {

class RecordingInstanceObserver : public IInstanceNotification {
 public:
  std::vector<std::string> lines;
  // One entry for each level update, holding all the values of that update.
  std::vector<std::vector<unsigned int>> meterLevels;
  // The last version reported, empty until the first one arrives.
  std::string firmware;

  // A bool goes through std::to_string as a number, so the line reads "active 1" or "active 0".
  void notifyInstanceChangedAsioAudioActive(bool active, IInstance*) override {
    add("active " + std::to_string(active));
  }
  void notifyInstanceFirmversion(std::string version, IInstance*) override {
    firmware = version;
    add("firmware " + version);
  }
  void notifyInstanceAllData() override { add("all data"); }
  // The result code is left out, so the line looks the same whatever the store returned.
  void notifyInstanceFinishedStore(unsigned int, IInstance*) override { add("stored"); }
  void notifyInstanceChangedAsioSamplerate(unsigned int rate, IInstance*) override {
    add("rate " + std::to_string(rate));
  }
  void notifyInstanceChangedAsioInputChannels(unsigned short count, IInstance*) override {
    add("inputs " + std::to_string(count));
  }
  void notifyInstanceChangedAsioOutputChannels(unsigned short count, IInstance*) override {
    add("outputs " + std::to_string(count));
  }
  // Id 3, channel 0, value 5 and text "On" give "prm 3/0 5 On". With an empty text the line still
  // ends in a blank.
  void notifyInstancePrmUpdate(unsigned short id, unsigned short channel, int value,
                               std::string text, IInstance*) override {
    add("prm " + std::to_string(id) + "/" + std::to_string(channel) + " " + std::to_string(value) +
        " " + text);
  }
  // Only id and channel are written; a test cannot see from the line which property changed or to
  // what.
  void notifyInstancePrmPropertyUpdate(unsigned short id, unsigned short channel, int, int, int,
                                       bool, std::string, IInstance*) override {
    add("property " + std::to_string(id) + "/" + std::to_string(channel));
  }
  // Copies the values, since the caller's array need not outlive the call.
  void notifyInstanceMeterLvlUpdate(unsigned int* levels, unsigned int count, IInstance*) override {
    meterLevels.emplace_back(levels, levels + count);
  }
  void notifyInstanceMeterDbUpdate(unsigned int*, unsigned int, IInstance*) override {}
  void notifyFunctionSaveConfig(unsigned int result) override {
    add("saved " + std::to_string(result));
  }
  void notifyFunctionDiscardConfig(unsigned int result) override {
    add("discarded " + std::to_string(result));
  }
  void notifyFunctionFactoryReset() override { add("factory reset"); }
  void notifyHdmiInfo(unsigned char*, unsigned int size) override {
    add("hdmi " + std::to_string(size));
  }
  void notifyModelIDRequest(unsigned short id) override { add("model " + std::to_string(id)); }
  void notifyInstanceWillTerminate(IInstance*) override { add("will terminate"); }
  void notifyInstancePortStatusChangeStart() override { add("ports start"); }
  // Kind 1, port 2 and value 0 give "enable 1/2 0". The type line below has the same form.
  void notifyInstancePortEnableChanged(unsigned short kind, unsigned short port,
                                       unsigned short value) override {
    add("enable " + std::to_string(kind) + "/" + std::to_string(port) + " " +
        std::to_string(value));
  }
  void notifyInstancePortTypeChanged(unsigned short kind, unsigned short port,
                                     unsigned short value) override {
    add("type " + std::to_string(kind) + "/" + std::to_string(port) + " " + std::to_string(value));
  }
  void notifyInstancePortStatusChangeEnd() override { add("ports end"); }
  void notifyInstanceChangedAvailable(bool available, IInstance*) override {
    add("available " + std::to_string(available));
  }
  void notifyStatusDirtyCleared() override { add("dirty cleared"); }

 private:
  // Each text line passes through here, so the list holds them strictly in call order.
  void add(std::string line) { lines.push_back(std::move(line)); }
};

}  // namespace devicetest
