/*
 * Records each command in order instead of sending it, then runs an optional hook, so a test can
 * inspect the plug-in's state at the moment of sending. The port, observer and raw data calls do
 * nothing and answer false.
 */
#pragma once
// A host command sender that keeps what the plug-in hands it.

#include <ModelLib/IAsyncHandler.h>
#include <ModelProtocol/ProtocolTypes.h>

#include <cstring>
#include <functional>
#include <vector>

struct SentCommand {
  uint16_t command;
  PRM_INFO prm;               // command 256
  std::vector<uint8_t> data;  // every other command: the bytes given
};

class RecordingAsyncHandler final : public IAsyncHandler {
 public:
  std::function<void(const SentCommand&)> onSend;

  bool openPort(IUsbBulkDev*) override { return false; }
  bool closePort() override { return false; }
  bool registerMeterObserver(IMeterObserver*) override { return false; }
  bool registerStatusObserver(IStatusObserver*) override { return false; }
  bool unregisterMeterObserver(IMeterObserver*) override { return false; }
  bool unregisterStatusObserver(IStatusObserver*) override { return false; }
  bool sendData(unsigned char*, unsigned int) override { return false; }

  bool sendCommand(uint16_t command, const void* data, uint32_t size) override {
    SentCommand sent{command, {}, {}};
    if (command == CMD_SET_PRM) {
      // Copies a whole PRM_INFO whatever the size argument says, so the sender must pass a full
      // record.
      std::memcpy(&sent.prm, data, sizeof sent.prm);
    } else if (data != nullptr) {
      auto* bytes = static_cast<const uint8_t*>(data);
      sent.data.assign(bytes, bytes + size);
    }
    sent_.push_back(std::move(sent));
    // The hook receives a reference into the vector; a nested send or a clear from inside it can
    // invalidate that reference.
    if (onSend) onSend(sent_.back());
    return true;
  }

  const std::vector<SentCommand>& sent() const { return sent_; }
  void clear() { sent_.clear(); }

 private:
  std::vector<SentCommand> sent_;
};
