/*
 * Simulates an interface's control port and audio device together. Host bytes are cut into
 * system-exclusive messages, each is logged and checked, and an accepted one reads or changes an
 * item's value and is answered through the outbox, unless a fault suppresses the reply. lock_
 * guards the partial message, the log, the values, the faults and the pair state, and is released
 * before the outbox is called. The audio calls go straight to audio_, which is published in the
 * shared registry for as long as this object lives.
 */
#include "sim/SimulatedInterface.h"

#include <PlatformCoreAudio/AudioObjectRegistry.h>

#include <cstdio>

#include "../mixer/ReplyOutbox.h"
#include "InterfaceAudioDevice.h"

namespace sim {

namespace {

// Ten bytes of start, two item letters, one get or set byte, and F7.
constexpr size_t kMessageLength = 14;
// What every request and reply begins with, after its three fixed bytes.
constexpr uint8_t kRequestStart[] = {0xF0, 0x7E, 0x30, 0x07, 0x03, 0x10, 'B', 'I', 'N', ' '};
constexpr uint8_t kReplyStart[] = {0xF0, 0x7E, 0x10, 0x07, 0x02, 0x30, 'B', 'I', 'N', ' '};
// Stands where a set has 0x30 to 0x3F.
constexpr uint8_t kGet = 0x53;

// The kernel driver's form: by serial number when the device reports one,
// else by location (with ":SS" on a SuperSpeed connection).
std::string deviceUID(const UsbDeviceProfile& profile) {
  // snprintf cuts a longer text at 511 characters.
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

// The length check comes first, so a name that is not exactly two characters is unknown and is not
// indexed.
int itemIndex(const std::string& item) {
  return item.size() == 2 ? itemIndex(uint8_t(item[0]), uint8_t(item[1])) : -1;
}

}  // namespace

// audio_ is built from uid_, so uid_ must stay declared before it: members are initialised in
// declaration order.
SimulatedInterface::SimulatedInterface(const UsbDeviceProfile& profile, std::array<bool, 6> carries)
    : carries_(carries),
      uid_(deviceUID(profile)),
      audio_(std::make_shared<InterfaceAudioDevice>(uid_, profile.product)),
      outbox_(std::make_unique<mixer::ReplyOutbox>([] {})) {
  audio_->setObjectID(platform::coreaudio::AudioObjectRegistry::shared().publishDevice(audio_));
}

SimulatedInterface::~SimulatedInterface() {
  // Destroyed first, while the other members still exist.
  outbox_.reset();
  platform::coreaudio::AudioObjectRegistry::shared().unpublish(audio_->id());
}

void SimulatedInterface::connect(ToHost toHost) {
  outbox_->connect(std::move(toHost));
}

void SimulatedInterface::fromHost(std::span<const uint8_t> bytes) {
  // Whole messages are gathered under the lock and answered after it, because answer takes lock_
  // itself.
  std::vector<std::vector<uint8_t>> complete;
  {
    std::lock_guard lock(lock_);
    for (uint8_t byte : bytes) {
      // An F0 restarts the message, and bytes before any F0 are skipped: 12 F0 7E F7 yields F0 7E
      // F7. An unfinished message stays in incoming_ for the next call.
      if (byte == 0xF0) incoming_.clear();
      if (incoming_.empty() && byte != 0xF0) continue;
      incoming_.push_back(byte);
      if (byte == 0xF7) {
        complete.push_back(incoming_);
        incoming_.clear();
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
    // Logged before any check, so requests() also shows messages that get no reply.
    requests_.push_back(request);
    if (request.size() != kMessageLength ||
        !std::equal(std::begin(kRequestStart), std::end(kRequestStart), request.begin()))
      return;
    const int item = itemIndex(request[10], request[11]);
    if (item < 0 || !carries_[size_t(item)]) return;
    const bool isGet = request[12] == kGet;
    // A set has 3 in the high half and the value in the low half: 0x32 stores 2. Other bytes are
    // dropped.
    if (!isGet && (request[12] & 0xF0) != 0x30) return;
    if (!isGet) values_[size_t(item)] = request[12] & 0x0F;
    if (faults_.silent || (!isGet && faults_.ignoreSets)) return;
    reply.assign(std::begin(kReplyStart), std::end(kReplyStart));
    const std::string named = faults_.wrongItem.value_or(kItems[size_t(item)]);
    reply.push_back(uint8_t(named[0]));
    // A one-letter wrong name is padded with a space to keep the reply at 14 bytes.
    reply.push_back(uint8_t(named.size() > 1 ? named[1] : ' '));
    // The bare value goes back, 0x02 after a set of 0x32.
    reply.push_back(values_[size_t(item)]);
    reply.push_back(0xF7);
    if (faults_.joinPairs) {
      opensPair = !pairOpen_;
      closesPair = pairOpen_;
      pairOpen_ = !pairOpen_;
    }
  }
  // The first reply of a pair is posted into a held outbox and the second is posted before the
  // release, so both wait for the same release.
  if (opensPair) outbox_->hold();
  outbox_->post(std::move(reply), true);
  if (closesPair) outbox_->release();
}

std::optional<uint8_t> SimulatedInterface::value(const std::string& item) {
  const int index = itemIndex(item);
  std::lock_guard lock(lock_);
  if (index < 0 || !carries_[size_t(index)]) return std::nullopt;
  return values_[size_t(index)];
}

// Stores the byte as given, without the low-half mask of a set request, and posts nothing to the
// host.
bool SimulatedInterface::setValue(const std::string& item, uint8_t value) {
  const int index = itemIndex(item);
  std::lock_guard lock(lock_);
  if (index < 0 || !carries_[size_t(index)]) return false;
  values_[size_t(index)] = value;
  return true;
}

void SimulatedInterface::setFaults(const InterfaceFaults& faults) {
  bool releasePair = false;
  {
    std::lock_guard lock(lock_);
    faults_ = faults;
    // If pairing ends after the first reply of a pair, no second one will come to release the
    // outbox, so it is released here.
    releasePair = pairOpen_ && !faults.joinPairs;
    if (releasePair) pairOpen_ = false;
  }
  outbox_->setFaults(faults.delivery);
  if (releasePair) outbox_->release();
}

std::vector<std::vector<uint8_t>> SimulatedInterface::requests() {
  std::lock_guard lock(lock_);
  return requests_;
}

AudioObjectID SimulatedInterface::audioDevice() const {
  return audio_->id();
}

void SimulatedInterface::setAudioRunning(bool running) {
  audio_->setRunning(running);
}

void SimulatedInterface::setMixable(bool mixable) {
  audio_->setMixable(mixable);
}

void SimulatedInterface::setHogModeOwner(pid_t owner) {
  audio_->setHogModeOwner(owner);
}

bool SimulatedInterface::isMixable() const {
  return audio_->isMixable();
}

}  // namespace sim
