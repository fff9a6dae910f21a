/*
 * Turns callbacks into short texts in one list, so a test can check content and order by comparing
 * vectors of strings. Calls from the three interfaces share that list, which keeps their relative
 * order visible. Several status calls have empty bodies and leave no trace, so an empty list does
 * not prove that nothing was called.
 */
#pragma once
// An observer of an async handler's status, meter and function calls that
// writes each call it gets as one line.

#include <IFunctionObserver.h>
#include <IMeterObserver.h>
#include <IStatusObserver.h>

#include <string>
#include <vector>

namespace devicetest {

class RecordingHandlerObserver : public IStatusObserver,
                                 public IMeterObserver,
                                 public IFunctionObserver {
 public:
  // Grows until a test clears it; tests that run several rounds on one observer do so between
  // them.
  std::vector<std::string> lines;

  // A call ignored here cannot be asserted on. Giving it a line would change the expected lists of
  // tests whose input triggers it.
  void notifyStatusAsioVID(unsigned short) override {}
  void notifyStatusAsioPID(unsigned short) override {}
  void notifyStatusAsioDevPath(std::wstring) override {}
  void notifyStatusAsioSampleRate(unsigned int) override {}
  void notifyStatusAsioInputChannels(unsigned short) override {}
  void notifyStatusAsioOutputChannels(unsigned short) override {}
  void notifyStatusAsioAudioActive(bool) override {}
  void notifyStatusAsioStackId(unsigned short id) override {
    lines.push_back("stack " + std::to_string(id));
  }
  void notifyStatusFirmwareVersion(std::string version) override {
    lines.push_back("version " + version);
  }
  void notifyStatusStoreFinished(unsigned int) override {}
  void notifyStatusDirtyCleared() override { lines.push_back("dirty cleared"); }
  void notifyStatusAllData() override { lines.push_back("all data"); }
  void notifyStatusPortStatusChangeStart() override {}
  void notifyStatusPortStatusChanged(unsigned short, unsigned short, unsigned short*,
                                     unsigned short*) override {}
  void notifyStatusPortStatusChangeEnd() override {}
  // Only the size is written down; the content is not looked at.
  void notifyHdmiInfo(unsigned char*, unsigned int size) override {
    lines.push_back("hdmi " + std::to_string(size));
  }
  void notifyModelIDRequest(unsigned short id) override {
    lines.push_back("model " + std::to_string(id));
  }
  // The values are written in full during the call, so the pointer is not needed later: 128 and
  // 16383 give "levels 128 16383".
  void notifyMeterLvlUpdated(unsigned int* values, unsigned int count) override {
    std::string line = "levels";
    for (unsigned int i = 0; i < count; ++i) line += " " + std::to_string(values[i]);
    lines.push_back(line);
  }
  // Unlike the levels, only the number of values is recorded.
  void notifyMeterDbUpdated(unsigned int*, unsigned int count) override {
    lines.push_back("db " + std::to_string(count));
  }
  void notifyFunctionSaveConfig(unsigned int result) override {
    lines.push_back("saved " + std::to_string(result));
  }
  void notifyFunctionDiscardConfig(unsigned int result) override {
    lines.push_back("discarded " + std::to_string(result));
  }
  void notifyFunctionFactoryReset() override { lines.push_back("factory reset"); }
};

}  // namespace devicetest
