#include "sim/SimulatedInterface.h"

#include <PlatformCoreAudio/AudioObjectRegistry.h>

#include <cstdio>

#include "../mixer/ReplyOutbox.h"
#include "InterfaceAudioDevice.h"

namespace sim {

namespace {

constexpr size_t kMessageLength = 14;
// What every request and reply begins with, after its three fixed bytes.
constexpr uint8_t kRequestStart[] = {0xF0, 0x7E, 0x30, 0x07, 0x03, 0x10, 'B', 'I', 'N', ' '};
constexpr uint8_t kReplyStart[] = {0xF0, 0x7E, 0x10, 0x07, 0x02, 0x30, 'B', 'I', 'N', ' '};
constexpr uint8_t kGet = 0x53;

// The kernel driver's form: by serial number when the device reports one,
// else by location (with ":SS" on a SuperSpeed connection).
std::string deviceUID(const UsbDeviceProfile& profile) {
  char uid[512];
  if (!profile.serialNumber.empty()) {
    std::snprintf(uid, sizeof uid, "VelmorUSBAudioEngine2:%04x:%04x:%04x:%s:S-%s", profile.vendorID,
                  profile.productID, profile.releaseNumber, profile.product.c_str(),
                  profile.serialNumber.c_str());
  } else {
    std::snprintf(uid, sizeof uid, "VelmorUSBAudioEngine2:%04x:%04x:%04x:%s:L-%08x%s",
                  profile.vendorID, profile.productID, profile.releaseNumber,
                  profile.product.c_str(), profile.locationID, profile.speed == 3 ? ":SS" : "");
  }
  return uid;
}

int itemIndex(uint8_t first, uint8_t second) {
  for (size_t i = 0; i < SimulatedInterface::kItems.size(); ++i) {
    if (SimulatedInterface::kItems[i][0] == first && SimulatedInterface::kItems[i][1] == second)
      return static_cast<int>(i);
  }
  return -1;
}

int itemIndex(const std::string& item) {
  return item.size() == 2 ? itemIndex(uint8_t(item[0]), uint8_t(item[1])) : -1;
}

}  // namespace

SimulatedInterface::SimulatedInterface(const UsbDeviceProfile& profile, std::array<bool, 6> carries)
    : m_carries(carries),
      m_uid(deviceUID(profile)),
      m_audio(std::make_shared<InterfaceAudioDevice>(m_uid, profile.product)),
      m_outbox(std::make_unique<mixer::ReplyOutbox>([] {})) {
  m_audio->setObjectID(platform::coreaudio::AudioObjectRegistry::shared().publishDevice(m_audio));
}

SimulatedInterface::~SimulatedInterface() {
  m_outbox.reset();
  platform::coreaudio::AudioObjectRegistry::shared().unpublish(m_audio->id());
}

void SimulatedInterface::connect(ToHost toHost) {
  m_outbox->connect(std::move(toHost));
}

void SimulatedInterface::fromHost(std::span<const uint8_t> bytes) {
  std::vector<std::vector<uint8_t>> complete;
  {
    std::lock_guard lock(lock_);
    for (uint8_t byte : bytes) {
      if (byte == 0xF0) m_incoming.clear();
      if (m_incoming.empty() && byte != 0xF0) continue;
      m_incoming.push_back(byte);
      if (byte == 0xF7) {
        complete.push_back(m_incoming);
        m_incoming.clear();
      }
    }
  }
  for (const std::vector<uint8_t>& request : complete) answer(request);
}

void SimulatedInterface::answer(const std::vector<uint8_t>& request) {
  std::vector<uint8_t> reply;
  bool closesPair = false;
  bool opensPair = false;
  {
    std::lock_guard lock(lock_);
    m_requests.push_back(request);
    if (request.size() != kMessageLength ||
        !std::equal(std::begin(kRequestStart), std::end(kRequestStart), request.begin()))
      return;
    const int item = itemIndex(request[10], request[11]);
    if (item < 0 || !m_carries[size_t(item)]) return;
    const bool isGet = request[12] == kGet;
    if (!isGet && (request[12] & 0xF0) != 0x30) return;
    if (!isGet) m_values[size_t(item)] = request[12] & 0x0F;
    if (m_faults.silent || (!isGet && m_faults.ignoreSets)) return;
    reply.assign(std::begin(kReplyStart), std::end(kReplyStart));
    const std::string named = m_faults.wrongItem.value_or(kItems[size_t(item)]);
    reply.push_back(uint8_t(named[0]));
    reply.push_back(uint8_t(named.size() > 1 ? named[1] : ' '));
    reply.push_back(m_values[size_t(item)]);
    reply.push_back(0xF7);
    if (m_faults.joinPairs) {
      opensPair = !m_pairOpen;
      closesPair = m_pairOpen;
      m_pairOpen = !m_pairOpen;
    }
  }
  if (opensPair) m_outbox->hold();
  m_outbox->post(std::move(reply), true);
  if (closesPair) m_outbox->release();
}

std::optional<uint8_t> SimulatedInterface::value(const std::string& item) {
  const int index = itemIndex(item);
  std::lock_guard lock(lock_);
  if (index < 0 || !m_carries[size_t(index)]) return std::nullopt;
  return m_values[size_t(index)];
}

bool SimulatedInterface::setValue(const std::string& item, uint8_t value) {
  const int index = itemIndex(item);
  std::lock_guard lock(lock_);
  if (index < 0 || !m_carries[size_t(index)]) return false;
  m_values[size_t(index)] = value;
  return true;
}

void SimulatedInterface::setFaults(const InterfaceFaults& faults) {
  bool releasePair = false;
  {
    std::lock_guard lock(lock_);
    m_faults = faults;
    releasePair = m_pairOpen && !faults.joinPairs;
    if (releasePair) m_pairOpen = false;
  }
  m_outbox->setFaults(faults.delivery);
  if (releasePair) m_outbox->release();
}

std::vector<std::vector<uint8_t>> SimulatedInterface::requests() {
  std::lock_guard lock(lock_);
  return m_requests;
}

AudioObjectID SimulatedInterface::audioDevice() const {
  return m_audio->id();
}

void SimulatedInterface::setAudioRunning(bool running) {
  m_audio->setRunning(running);
}

void SimulatedInterface::setMixable(bool mixable) {
  m_audio->setMixable(mixable);
}

void SimulatedInterface::setHogModeOwner(pid_t owner) {
  m_audio->setHogModeOwner(owner);
}

bool SimulatedInterface::isMixable() const {
  return m_audio->isMixable();
}

}  // namespace sim
