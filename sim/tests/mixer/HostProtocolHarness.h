#pragma once
// The computer's side of one mixer, as small as a test needs: a fresh memory
// of a model plug-in from the stage tree, whose own protocol builds every
// command and decodes every received message; decoded parameters and dumps go
// into that memory as the device access layer applies them, everything else
// is kept for the test to look at.

#include <ModelLib/IMemAPI.h>
#include <ModelProtocol/IModelProtocol.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CoreMidiTransport.h"
#include "ModelPlugIn.h"

namespace mixertest {

class HostProtocolHarness {
 public:
  // plugIn: "MemAPI_QK10" or "MemAPI_QK20".
  HostProtocolHarness(const std::string& plugIn, CoreMidiTransport& transport);
  ~HostProtocolHarness();
  HostProtocolHarness(const HostProtocolHarness&) = delete;
  HostProtocolHarness& operator=(const HostProtocolHarness&) = delete;

  bool ready() const { return memory_ != nullptr && protocol_ != nullptr; }
  IMemAPI& memory() { return *memory_; }

  // Has the plug-in's protocol build the command and sends it; false when
  // either fails.
  bool send(uint16_t command, const void* data = nullptr, int size = 0);
  bool sendPrm(uint16_t command, PRM_INFO prm) { return send(command, &prm, 0); }
  // What the device access layer asks right after a mixer is bound: all
  // data, the five dirty flags, port status, firmware version, model id.
  void initialSync();
  // Splits, decodes and applies what has arrived.
  void receive();

  // What arrived, in order of decoding.
  const std::vector<uint32_t>& types() const { return types_; }
  int undecoded() const { return undecoded_; }
  const std::string& version() const { return version_; }
  uint32_t modelId() const { return modelId_; }
  const std::vector<std::vector<PortStatusPair>>& portStatus() const { return portStatus_; }
  const std::vector<uint32_t>& meterLevels() const { return meterLevels_; }
  const std::vector<uint32_t>& meterDb() const { return meterDb_; }
  const std::vector<uint8_t>& hdmiInfo() const { return hdmiInfo_; }
  const std::vector<uint32_t>& configResults() const { return configResults_; }
  const std::vector<uint16_t>& bulkRequestIds() const { return bulkRequestIds_; }

 private:
  void apply(CommandData& data);

  CoreMidiTransport& transport_;
  ModelPlugIn plugIn_;
  IMemAPI* memory_ = nullptr;
  IModelProtocol* protocol_ = nullptr;
  std::vector<uint8_t> kept_;
  std::vector<uint32_t> types_;
  int undecoded_ = 0;
  std::string version_;
  uint32_t modelId_ = 0xFFFFFFFF;
  std::vector<std::vector<PortStatusPair>> portStatus_;
  std::vector<uint32_t> meterLevels_;
  std::vector<uint32_t> meterDb_;
  std::vector<uint8_t> hdmiInfo_;
  std::vector<uint32_t> configResults_;
  std::vector<uint16_t> bulkRequestIds_;
};

}  // namespace mixertest
