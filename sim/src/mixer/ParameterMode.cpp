/*
 * Decodes each incoming message into a request and acts on it: parameter and dump requests go to
 * the memory, settings and fault switches come from the shared state, and replies leave through
 * the outbox. Meters run as a chain of single ticks, each scheduling the next. The chain needs
 * both a meter request and recent active sense, in whichever order they arrive. Saving, discarding
 * and checking settings share one table that ties category bits to dirty-flag parameters.
 */
#include "ParameterMode.h"

#include <MakerConfig.h>
#include <PlatformClock/PlatformClock.h>

#include "MeterLevels.h"
#include "MixerMemory.h"
#include "MixerState.h"
#include "ReplyOutbox.h"

namespace sim::mixer {

namespace {

// The dirty-flag parameters and the settings category bit each stands for.
struct DirtyFlag {
  uint16_t id;
  uint32_t category;
};
constexpr DirtyFlag kDirtyFlags[] = {
    {264, 0x01},  // microphone
    {265, 0x02},  // microphone effects
    {266, 0x04},  // game effects
    {267, 0x08},  // monitor
    {268, 0x10},  // streaming
};

constexpr uint8_t kSaveResult = 0x01;
constexpr uint8_t kDiscardResult = 0x04;

}  // namespace

// The decoder keeps the configured maker id; a maker id set as a fault changes just what is sent.
ParameterMode::ParameterMode(MixerMemory& memory, MixerState& state, ReplyOutbox& outbox)
    : memory_(memory), state_(state), outbox_(outbox), decoder_(model_config::kMakerMidiId) {}

// Encoders are made afresh for each message, so a changed fault switch applies from the next one
// on.
MixerReplyEncoder ParameterMode::encoder(bool badChecksum) const {
  return MixerReplyEncoder(state_.faults.makerId.value_or(model_config::kMakerMidiId), badChecksum);
}

MixerReplyEncoder ParameterMode::encoder() const {
  return encoder(state_.faults.badChecksum);
}

// Passing true makes the message wait the reply delay; messages sent unasked pass false.
void ParameterMode::answer(std::vector<uint8_t> message) {
  outbox_.post(std::move(message), true);
}

void ParameterMode::handleMessage(std::span<const uint8_t> message, uint64_t now) {
  if (const std::optional<HostRequest> request = decoder_.decode(message)) handle(*request, now);
}

void ParameterMode::handle(const HostRequest& request, uint64_t now) {
  const MixerProfile& profile = state_.profile;
  switch (request.kind) {
    case HostRequestKind::SetParameter:
      // Not echoed: the computer already holds the value. The flagged form
      // only marks how the computer counts the change.
      memory_.write(request.id, request.channel, request.value, 0);
      break;
    case HostRequestKind::GetParameter:
    case HostRequestKind::GetParameterWithId:
      answerParameter(request);
      break;
    case HostRequestKind::SaveConfig:
      state_.stores.push_back(request.number);
      // This posts the cleared flags itself, so the computer gets them before the result message.
      clearDirty(request.number);
      answer(encoder().configResult(kSaveResult, request.number));
      break;
    case HostRequestKind::DiscardConfig:
      clearDirty(request.number);
      answer(encoder().configResult(kDiscardResult, request.number));
      break;
    case HostRequestKind::FactoryReset:
      memory_.factoryReset();
      answer(encoder().factoryReset());
      break;
    case HostRequestKind::CheckDirty:
      reportDirty(request.number);
      break;
    case HostRequestKind::MeterStart:
      metersRequested_ = true;
      // Nothing starts yet if active sense is missing or stale; the request is remembered, and the
      // next active sense starts the stream.
      startMetersIfDue(now);
      break;
    case HostRequestKind::MeterStop:
      metersRequested_ = false;
      // The time of the last active sense is kept, so a new start request soon afterwards takes
      // effect at once.
      meterTicking_ = false;
      outbox_.scheduleTick(platform::clock::kNever);
      break;
    case HostRequestKind::GetHdmiInfo:
      answer(encoder().hdmiInfo(state_.hdmiInfo));
      break;
    case HostRequestKind::GetVersion:
      if (!state_.faults.silentOnVersion) answer(encoder().version(state_.firmwareVersion));
      break;
    case HostRequestKind::GetPortStatus:
      answer(encoder().portStatus(profile.portStatus));
      break;
    case HostRequestKind::ActiveSense:
      lastActiveSense_ = now;
      // This also resumes a stream that lapsed, since a lapse leaves the meter request standing.
      startMetersIfDue(now);
      break;
    case HostRequestKind::ModelIdRequest:
      answer(encoder().modelId(state_.modelId));
      break;
    case HostRequestKind::DumpRequest:
      answerDump(request);
      break;
    case HostRequestKind::BulkDump:
      takeDump(request);
      break;
    case HostRequestKind::SendVersion:
    case HostRequestKind::MonitorMatrixMode:
    case HostRequestKind::FxAssign:
    case HostRequestKind::FxReset:
      // Taken without an answer; nothing of the mixer's memory depends on them.
      break;
  }
}

void ParameterMode::answerParameter(const HostRequest& request) {
  // An address without an element gets no answer, as from the device.
  const std::optional<int32_t> value = memory_.value(request.id, request.channel, 0);
  if (!value) return;
  // A request that came with an id gets it back, so the computer can match the answer. The plain
  // form is sent unflagged whatever the request says.
  if (request.requestId) {
    answer(encoder().parameterWithRequestId(*request.requestId, request.id, request.channel, *value,
                                            request.flagged));
  } else {
    answer(encoder().parameter(request.id, request.channel, *value, false));
  }
}

void ParameterMode::answerDump(const HostRequest& request) {
  std::vector<uint8_t> file;
  switch (request.chunkId) {
    case 1:
    case 3:
      file = memory_.chunkFile(request.chunkId);
      break;
    case 2:
      file = state_.chunk2;
      break;
    default:
      return;
  }
  // An empty file gets no answer, and leaving here also keeps it from using up one of the counted
  // checksum faults.
  if (file.empty()) return;
  bool broken = state_.faults.badChecksum;
  // A count of 2 spoils the next two dumps that are sent, after which badChecksum alone decides.
  if (state_.faults.badChecksumDumps > 0) {
    --state_.faults.badChecksumDumps;
    broken = true;
  }
  answer(encoder(broken).bulkDump(request.chunkId, file, request.requestId));
}

void ParameterMode::takeDump(const HostRequest& request) {
  if (request.chunkId == 2) {
    state_.chunk2 = request.data;
  } else {
    // The result is not used: a file that does not recall gets no answer, just like one that does.
    memory_.recall(request.chunkId, request.data);
  }
}

// The mixer keeps no stored copy of its settings areas: saving and discarding
// both leave the memory as it is and mark the named areas clean.
void ParameterMode::clearDirty(uint32_t categories) {
  for (const DirtyFlag& flag : kDirtyFlags) {
    if ((categories & flag.category) == 0) continue;
    if (memory_.write(flag.id, 0, 0, 0)) answer(encoder().parameter(flag.id, 0, 0, false));
  }
}

// Reads the same table as clearDirty but changes nothing; a category without a readable flag is
// passed over.
void ParameterMode::reportDirty(uint32_t categories) {
  for (const DirtyFlag& flag : kDirtyFlags) {
    if ((categories & flag.category) == 0) continue;
    if (const std::optional<int32_t> value = memory_.value(flag.id, 0, 0)) {
      answer(encoder().parameter(flag.id, 0, *value, false));
    }
  }
}

// The report carries what the memory holds after the write, so a value beyond the item's range
// reaches the computer clamped. False means the address has no element and nothing was sent.
bool ParameterMode::turnKnob(uint16_t id, uint16_t channel, int32_t value, bool flagged) {
  const std::optional<int32_t> stored = memory_.write(id, channel, value, 0);
  if (!stored) return false;
  outbox_.post(encoder().parameter(id, channel, *stored, flagged), false);
  return true;
}

void ParameterMode::reportHdmiInfo() {
  outbox_.post(encoder().hdmiInfo(state_.hdmiInfo), false);
}

// Without any active sense so far this is false, and at exactly 2.5 s the last one already counts
// as stale.
bool ParameterMode::activeSenseFresh(uint64_t now) const {
  return lastActiveSense_ && now - *lastActiveSense_ < kActiveSenseTimeout;
}

void ParameterMode::startMetersIfDue(uint64_t now) {
  // Scheduling replaces the outbox's one deadline, so without the meterTicking_ test each active
  // sense during a running stream would push the pending tick back.
  if (meterTicking_ || !metersRequested_ || !activeSenseFresh(now)) return;
  meterTicking_ = true;
  outbox_.scheduleTick(now + kMeterInterval);
}

// A tick already scheduled is not cancelled; if it still reaches tick(), it ends there because the
// request is gone. Restarting takes both a new meter request and new active sense.
void ParameterMode::stopMeters() {
  metersRequested_ = false;
  meterTicking_ = false;
  lastActiveSense_.reset();
}

void ParameterMode::tick(uint64_t now) {
  // Cleared before the early return, so that after a lapse startMetersIfDue can start the chain
  // again.
  meterTicking_ = false;
  if (!metersRequested_ || !activeSenseFresh(now)) return;
  for (size_t i = 0; i < state_.meterMoving.size() && i < state_.meterDb.size(); ++i) {
    // Values not marked as moving keep their stored level and are still sent below.
    if (!state_.meterMoving[i]) continue;
    state_.meterDb[i] = testSignalDb(now, i);
    state_.meterLevels[i] = meterLevelCode(state_.meterDb[i]);
  }
  outbox_.post(encoder().meterLevels(state_.meterLevels), false);
  outbox_.post(encoder().meterDb(state_.meterDb), false);
  meterTicking_ = true;
  // The next tick counts from this one's time, so a late tick shifts the stream instead of causing
  // a burst to catch up.
  outbox_.scheduleTick(now + kMeterInterval);
}

}  // namespace sim::mixer
