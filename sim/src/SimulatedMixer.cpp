/*
 * Plays a mixer at the far end of a MIDI connection. Host bytes are assembled into messages, and
 * each message goes to the active one of two modes, parameter or update, with replies leaving
 * through a shared outbox. mode_ points at the active mode, and changing it also triggers the bus
 * drop handler, if one is set. One mutex covers the host's bytes, the meter ticks and the calls
 * that inspect or change the state.
 */
#include <ModelLib/ModelMeterKeys.h>
#include <ModelLib/SmdDataSet.h>
#include <PlatformClock/PlatformClock.h>
#include <sim/SimulatedMixer.h>

#include <algorithm>

#include "mixer/HostMessageAssembler.h"
#include "mixer/MeterLevels.h"
#include "mixer/MixerMemory.h"
#include "mixer/MixerState.h"
#include "mixer/ParameterMode.h"
#include "mixer/ReplyOutbox.h"
#include "mixer/UpdateMode.h"

namespace sim {

namespace {

// Far beyond the largest bulk dump of either model.
constexpr size_t kLongestHostMessage = 1 << 20;
constexpr size_t kHdmiCodes = 10;

// Model number 0 selects the QK10 data; every other number selects the QK20 data.
const T_SMD_DATASET& dataSetOf(uint16_t modelNumber) {
  return modelNumber == 0 ? smd_DataSet_QK10 : smd_DataSet_QK20;
}

}  // namespace

SimulatedMixer::SimulatedMixer(MixerProfile profile)
    : profile_(std::move(profile)),
      state_(std::make_unique<mixer::MixerState>(mixer::MixerState{profile_})),
      memory_(std::make_unique<mixer::MixerMemory>(dataSetOf(profile_.modelNumber),
                                                   profile_.modelNumber)),
      assembler_(std::make_unique<mixer::HostMessageAssembler>(kLongestHostMessage)) {
  // The three meter vectors hold one entry per meter from here on. setMeterSource indexes them up
  // to meterCount without checking their sizes.
  state_->meterLevels.assign(profile_.meterCount, 0);
  state_->meterDb.assign(profile_.meterCount, MeterSignal::kSilentDb);
  state_->meterMoving.assign(profile_.meterCount, false);
  // Until the computer sends one, chunk 2 is one packed group of zeros.
  state_->chunk2.assign(7, 0);
  // Both modes are handed the outbox by reference, so it has to exist before they do.
  outbox_ = std::make_unique<mixer::ReplyOutbox>([this] { meterTick(); });
  parameterMode_ = std::make_unique<mixer::ParameterMode>(*memory_, *state_, *outbox_);
  updateMode_ = std::make_unique<mixer::UpdateMode>(*state_, *outbox_);
  mode_ = parameterMode_.get();
}

SimulatedMixer::~SimulatedMixer() = default;

void SimulatedMixer::connect(ToHost toHost) {
  outbox_->connect(std::move(toHost));
}

// One call can complete several messages or none. take runs for each with the mutex held, and so
// does a bus drop handler it calls.
void SimulatedMixer::fromHost(std::span<const uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  outbox_->hold();
  assembler_->feed(bytes, [this](std::span<const uint8_t> message) { take(message); });
  outbox_->release();
}

// Goes straight to the parameter mode, whichever mode is active.
bool SimulatedMixer::turnKnob(uint16_t id, uint16_t channel, int32_t value, bool flagged) {
  std::lock_guard lock(mutex_);
  return parameterMode_->turnKnob(id, channel, value, flagged);
}

std::optional<int32_t> SimulatedMixer::parameter(uint16_t id, uint16_t channel, uint16_t index) {
  std::lock_guard lock(mutex_);
  return memory_->value(id, channel, index);
}

uint16_t SimulatedMixer::channelCount(uint16_t id) {
  std::lock_guard lock(mutex_);
  return memory_->channelCount(id);
}

uint16_t SimulatedMixer::elementCount(uint16_t id) {
  std::lock_guard lock(mutex_);
  return memory_->elementCount(id);
}

// The faults are kept twice: in the state that both modes share, and in the outbox.
void SimulatedMixer::setFaults(const MixerFaults& faults) {
  std::lock_guard lock(mutex_);
  state_->faults = faults;
  outbox_->setFaults(faults);
}

// Lists of the wrong length are cut or padded with zeros. With four meters, levels {10, 20} become
// {10, 20, 0, 0}. All meters stop moving.
void SimulatedMixer::setMeterValues(std::vector<uint16_t> levels, std::vector<int16_t> db) {
  std::lock_guard lock(mutex_);
  levels.resize(profile_.meterCount, 0);
  db.resize(profile_.meterCount, 0);
  state_->meterLevels = std::move(levels);
  state_->meterDb = std::move(db);
  state_->meterMoving.assign(profile_.meterCount, false);
}

// Applies one signal to the run of meters that the named source covers. A start of 4 and a count
// of 3 set meters 4, 5 and 6, or just 4 and 5 when the mixer has six meters. False means the name
// is unknown; a known source returns true even if its whole run lies past the last meter.
bool SimulatedMixer::setMeterSource(std::string_view source, MeterSignal signal) {
  for (const ModelMeterKey& key : g_meterids) {
    if (source != key.key) continue;
    std::lock_guard lock(mutex_);
    for (size_t i = key.start; i < size_t(key.start) + key.count && i < profile_.meterCount; ++i) {
      state_->meterDb[i] = signal.db;
      state_->meterLevels[i] = mixer::meterLevelCode(signal.db);
      state_->meterMoving[i] = signal.moving;
    }
    return true;
  }
  return false;
}

// Expects mutex_ to be held. A request to enter update mode is consumed here and is not passed on
// to either mode as an ordinary message.
void SimulatedMixer::take(std::span<const uint8_t> message) {
  if (mode_ == parameterMode_.get() && mixer::UpdateMode::asksToEnter(message)) {
    parameterMode_->stopMeters();
    updateMode_->enter();
    // The mode changes before the handler runs, so the mixer is already in its new mode when it
    // returns to the bus.
    mode_ = updateMode_.get();
    if (busDrop_) busDrop_();
    return;
  }
  mode_->handleMessage(message, platform::clock::nowNanos());
  // Asked after the message has been handled, since that message may be the one that requests
  // leaving.
  if (mode_ == updateMode_.get() && updateMode_->leaveRequested()) {
    mode_ = parameterMode_.get();
    if (busDrop_) busDrop_();
  }
}

// The handler is called with this mutex held, so it must not call back into the mixer or wait for
// a thread that does. Once this returns, the old handler is neither running nor able to start.
void SimulatedMixer::setBusDropHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  busDrop_ = std::move(handler);
}

bool SimulatedMixer::inUpdateMode() {
  std::lock_guard lock(mutex_);
  return mode_ == updateMode_.get();
}

void SimulatedMixer::setUpdateFaults(const UpdateFaults& faults) {
  std::lock_guard lock(mutex_);
  updateMode_->setFaults(faults);
}

// The update mode object lives as long as the mixer, so sectors can still be asked for after
// update mode has been left.
std::optional<std::vector<uint8_t>> SimulatedMixer::flashSector(const std::string& type,
                                                                uint16_t number) {
  std::lock_guard lock(mutex_);
  return updateMode_->flashSector(type, number);
}

std::string SimulatedMixer::firmwareVersion() {
  std::lock_guard lock(mutex_);
  return state_->firmwareVersion;
}

void SimulatedMixer::setFirmwareVersion(std::string records) {
  std::lock_guard lock(mutex_);
  state_->firmwareVersion = std::move(records);
}

std::vector<uint32_t> SimulatedMixer::stores() {
  std::lock_guard lock(mutex_);
  return state_->stores;
}

uint8_t SimulatedMixer::modelId() {
  std::lock_guard lock(mutex_);
  return state_->modelId;
}

void SimulatedMixer::setModelId(uint8_t id) {
  std::lock_guard lock(mutex_);
  state_->modelId = id;
}

bool SimulatedMixer::setHdmiInfo(std::vector<uint8_t> codes, bool report) {
  // Codes must fit in seven bits, as MIDI data bytes do. The check precedes any change, so ten
  // codes with a single 0x80 among them are refused and the earlier info stays.
  if (codes.size() != kHdmiCodes ||
      std::any_of(codes.begin(), codes.end(), [](uint8_t code) { return code > 0x7F; }))
    return false;
  std::lock_guard lock(mutex_);
  state_->hdmiInfo = std::move(codes);
  // In update mode the codes are stored without a report, and the call still succeeds.
  if (report && mode_ == parameterMode_.get()) parameterMode_->reportHdmiInfo();
  return true;
}

size_t SimulatedMixer::interleavedMessages() {
  std::lock_guard lock(mutex_);
  return assembler_->interleaved();
}

// Called by the outbox; the tick goes to whichever mode is active at that moment.
void SimulatedMixer::meterTick() {
  std::lock_guard lock(mutex_);
  mode_->tick(platform::clock::nowNanos());
}

// Returns null for a model name that has no profile.
std::unique_ptr<SimulatedMixer> makeSimulatedMixer(std::string_view model) {
  std::optional<MixerProfile> profile = mixerProfile(model);
  if (!profile) return nullptr;
  return std::make_unique<SimulatedMixer>(std::move(*profile));
}

}  // namespace sim
