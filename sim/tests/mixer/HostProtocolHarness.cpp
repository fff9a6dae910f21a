/*
 * Runs a plug-in's memory and protocol objects against a mixer reached over Core MIDI. send() has
 * the protocol build the bytes and passes them to the transport; receive() takes the queued
 * deliveries, reassembles messages in kept_ and gives each decoded one to apply(), which updates
 * the memory or stores the result for the test. Both use protocol_ unchecked, so ready() must be
 * true first, and nothing is decoded until the test calls receive().
 */
#include "HostProtocolHarness.h"

#include <cstdlib>

namespace mixertest {

namespace {

// The dirty-flag parameters; their uids are their key indexes.
constexpr uint16_t kDirtyFlags[] = {264, 265, 266, 267, 268};

}  // namespace

HostProtocolHarness::HostProtocolHarness(const std::string& plugIn, CoreMidiTransport& transport)
    : transport_(transport), plugIn_(plugIn) {
  memory_ = plugIn_.newInstance();
  // An early return leaves protocol_ null, so ready() is false even when memory_ itself was made.
  if (memory_ == nullptr || memory_->Create() != S_OK) return;
  LPVOID answer = nullptr;
  if (memory_->QueryInterface(IModelProtocol::kInterfaceID.cfBytes(), &answer) == S_OK) {
    protocol_ = static_cast<IModelProtocol*>(answer);
  }
}

HostProtocolHarness::~HostProtocolHarness() {
  // The protocol was obtained from the memory object and is released first; plugIn_, being a
  // member, is destroyed only after this body has run.
  if (protocol_) protocol_->Release();
  if (memory_) memory_->Release();
}

bool HostProtocolHarness::send(uint16_t command, const void* data, int size) {
  uint8_t* bytes = nullptr;
  uint32_t length = 0;
  if (!protocol_->write(bytes, length, command, data, size)) return false;
  const bool sent = transport_.send(std::span<const uint8_t>(bytes, length));
  // The buffer allocated by write() belongs to the caller and is freed whether or not the
  // transport took it.
  std::free(bytes);
  return sent;
}

void HostProtocolHarness::initialSync() {
  send(CMD_REQUEST_ALL_DATA);
  for (uint16_t id : kDirtyFlags) sendPrm(CMD_GET_PRM, {id, 0, 0, 0, 0});
  send(CMD_GET_PORT_STATUS);
  send(CMD_GET_VERSION);
  send(CMD_MODEL_ID_REQUEST);
}

void HostProtocolHarness::receive() {
  for (const std::vector<uint8_t>& delivery : transport_.take()) {
    // A delivery may end in the middle of a message, so its bytes are added to whatever the last
    // one left over.
    kept_.insert(kept_.end(), delivery.begin(), delivery.end());
    uint32_t from = 0;
    for (;;) {
      uint32_t start = 0;
      uint32_t length = 0;
      if (!protocol_->split(start, length, from, kept_.data(), uint32_t(kept_.size()))) {
        // When split() finds no further message, start is taken as the number of bytes that are
        // finished with; the rest stays for the next delivery. The min keeps the erase inside the
        // buffer.
        kept_.erase(kept_.begin(), kept_.begin() + std::min<size_t>(start, kept_.size()));
        break;
      }
      CommandData data{};
      if (protocol_->read(data, kept_.data() + start, int(length))) {
        apply(data);
      } else {
        // A message that was split off but not decoded is counted and stepped over, so those
        // behind it are still read.
        ++undecoded_;
      }
      from = start + length;
    }
  }
}

// Takes over the heap buffers that read() put into data: each case handling one frees it after its
// contents are used or copied.
void HostProtocolHarness::apply(CommandData& data) {
  types_.push_back(data.type);
  switch (data.type) {
    case RCV_PRM:
      memory_->SetPrm(data.prm.id, data.prm.ch, data.prm.value, data.prm.index, 0, false);
      break;
    case RCV_PRM_WITH_REQID:
      memory_->SetPrm(data.prm.id, data.prm.ch, data.prm.value, 0, 0, false);
      break;
    case RCV_ALL_DATA_WITH_REQID:
      // The request id is noted first, then the dump is handled like one without an id.
      bulkRequestIds_.push_back(data.bulk.reqId);
      [[fallthrough]];
    case RCV_ALL_DATA:
      memory_->SetAllData(data.bulk.data, data.bulk.size, true);
      std::free(data.bulk.data);
      break;
    case RCV_SCENE_DATA_WITH_REQID:
      bulkRequestIds_.push_back(data.bulk.reqId);
      [[fallthrough]];
    case RCV_SCENE_DATA:
      memory_->SetSceneData(data.bulk.data, data.bulk.size, IMemAPI::SEND_NONE);
      std::free(data.bulk.data);
      break;
    case RCV_CHUNK2_DATA_WITH_REQID:
      bulkRequestIds_.push_back(data.bulk.reqId);
      [[fallthrough]];
    case RCV_CHUNK2_DATA:
      // Chunk 2 is not written to the memory; only its type and any request id are recorded.
      std::free(data.bulk.data);
      break;
    case RCV_VERSION:
      version_.assign(static_cast<const char*>(data.buffer.data), data.buffer.size);
      std::free(data.buffer.data);
      break;
    case RCV_METER_LEVEL:
    case RCV_METER_DB: {
      // Here size counts 32-bit values, not bytes, as the pointer arithmetic below relies on.
      const auto* values = static_cast<const uint32_t*>(data.buffer.data);
      (data.type == RCV_METER_LEVEL ? meterLevels_ : meterDb_)
          .assign(values, values + data.buffer.size);
      std::free(data.buffer.data);
      break;
    }
    case RCV_HDMI_INFO: {
      const auto* bytes = static_cast<const uint8_t*>(data.buffer.data);
      hdmiInfo_.assign(bytes, bytes + data.buffer.size);
      std::free(data.buffer.data);
      break;
    }
    case RCV_MODEL_ID:
      modelId_ = data.value;
      break;
    case RCV_SAVE_CONFIG:
    case RCV_DISCARD_CONFIG:
      configResults_.push_back(data.value);
      break;
    case RCV_PORT_STATUS:
      // Each status message replaces the one before, with one inner vector for each list.
      portStatus_.clear();
      for (PortStatusList& list : data.portStatus.lists) {
        portStatus_.emplace_back(list.pairs, list.pairs + list.count);
        std::free(list.pairs);
      }
      break;
    default:
      break;
  }
}

}  // namespace mixertest
