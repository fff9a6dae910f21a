/*
 * Sorts each incoming message by its status byte into a request, a change or a bulk dump, and
 * answers it. An area header has to come first, because its type and packet size serve the sector
 * setting, the packets and the flash writes that follow. A sector setting opens the buffer that
 * packets fill, and the last packet decides whether that sector may be written. Answers pass
 * through the fault rules and then go to the outbox at once, or wait in a map ordered by time
 * until tick() finds them due.
 */
#include "UpdateMode.h"

#include <MakerConfig.h>
#include <PlatformClock/PlatformClock.h>

#include <algorithm>
#include <cctype>

#include "MixerState.h"
#include "ReplyOutbox.h"

namespace sim::mixer {

namespace {

constexpr uint8_t kStart = 0xF0;
constexpr uint8_t kEnd = 0xF7;
constexpr uint8_t kModelByte = 0x3E;
constexpr uint8_t kAddress[3] = {0x14, 0x00, 0x70};
constexpr size_t kRecordWidth = 16;
constexpr size_t kFieldWidth = 8;
constexpr uint8_t kFailure = 0x01;
// Larger than any flash sector of the mixer; a bigger one is refused before
// anything is set aside for it.
constexpr uint32_t kLargestSector = 1u << 20;

// Goes from the highest byte down, so the bytes 34 12 give 0x1234. The caller must have checked
// that at + width lies within bytes.
uint32_t little(const Bytes& bytes, size_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[at + size_t(i)];
  return value;
}

// Ends at the first zero or at the full width, so a text that fills its field needs no terminator.
std::string field(const Bytes& bytes, size_t at, size_t width) {
  std::string text;
  for (size_t i = 0; i < width && bytes[at + i] != 0; ++i) text.push_back(char(bytes[at + i]));
  return text;
}

// A record's name without its padding, in capitals.
std::string plainName(std::string_view record) {
  std::string name;
  // A space ends the name just as a zero does, so names padded either way compare equal.
  for (char c : record.substr(0, kFieldWidth)) {
    if (c == 0 || c == ' ') break;
    name.push_back(char(std::toupper(uint8_t(c))));
  }
  return name;
}

// Cuts or zero-fills to exactly eight bytes, which keeps the version records at their fixed step
// of 16.
std::string padded(const std::string& text) {
  std::string out = text.substr(0, kFieldWidth);
  out.resize(kFieldWidth, '\0');
  return out;
}

// Keeps all eight bits, unlike bulkChecksum(): bytes summing to 1 give 0xFF here and 0x7F there.
uint8_t sumComplement(std::span<const uint8_t> bytes) {
  uint8_t sum = 0;
  for (uint8_t byte : bytes) sum = uint8_t(sum + byte);
  return uint8_t(-sum);
}

// Also asks for at least one byte after the address.
bool hasAddress(std::span<const uint8_t> message, size_t at) {
  return message.size() > at + 3 && std::equal(kAddress, kAddress + 3, message.begin() + at);
}

}  // namespace

UpdateMode::UpdateMode(MixerState& state, ReplyOutbox& outbox) : state_(state), outbox_(outbox) {}

// Compares the whole message, its length included, so extra bytes make it something else.
bool UpdateMode::asksToEnter(std::span<const uint8_t> message) {
  static constexpr uint8_t kEntry[] = {
      kStart, model_config::kMakerMidiId, 0x30, kModelByte, 0x14, 0x00, 0x70, 0x0A, 0x01, kEnd};
  return std::equal(message.begin(), message.end(), std::begin(kEntry), std::end(kEntry));
}

// Starts a session without areas or an open sector. The flash contents, the fault rules, the count
// of rejected messages and late answers still waiting carry over.
void UpdateMode::enter() {
  entryReplyPending_ = true;
  leaveRequested_ = false;
  areas_.clear();
  sector_.reset();
}

// Nullopt means that no erase or write has reached this sector; an erased one comes back as 0xFF
// bytes.
std::optional<Bytes> UpdateMode::flashSector(const std::string& type, uint16_t number) const {
  const auto found = flash_.find({type, number});
  if (found == flash_.end()) return std::nullopt;
  return found->second;
}

void UpdateMode::handleMessage(std::span<const uint8_t> message, uint64_t now) {
  // send() counts an answer's delay from this time, so it is set before anything can answer.
  now_ = now;
  // Nine bytes is the shortest frame with a code: start, maker, status, model, three address
  // bytes, the code and the end.
  if (message.size() < 9 || message[1] != model_config::kMakerMidiId || message[3] != kModelByte) {
    ++rejected_;
    return;
  }
  const uint8_t status = message[2];
  const std::span<const uint8_t> body = message.subspan(0, message.size() - 1);
  if (status == 0x30 && hasAddress(message, 4)) return handleRequest(body.subspan(7));
  if (status == 0x10 && hasAddress(message, 4)) return handleChange(body.subspan(7));
  // The two count bytes move the address to offset 6. With nothing after 00 70, such a frame has 4
  // + 2 + 3 bytes plus checksum and end, 11 in all.
  if (status == 0x00 && message.size() >= 11 && hasAddress(message, 6)) {
    size_t at = 4;
    const std::optional<uint32_t> count = readGroups(message, at, 2);
    // The count covers 00 70 and the payload; the checksum follows them.
    if (!count || *count + 7 + 2 != message.size() ||
        bulkChecksum(message.subspan(7, *count)) != message[message.size() - 2]) {
      ++rejected_;
      return;
    }
    // The size is at least 11 and equals count + 9, so count is at least 2 and the subtraction
    // can't wrap. It takes off the 00 70 already skipped.
    return handleBulk(message.subspan(9, *count - 2));
  }
  ++rejected_;
}

void UpdateMode::handleRequest(std::span<const uint8_t> payload) {
  if (payload.empty()) return;
  size_t at = 1;
  switch (payload[0]) {
    case 0x01: {
      // A fixed 16 bytes: a longer name is cut, a shorter one ends in zeros.
      Bytes name(16, 0);
      std::copy_n(state_.profile.name.begin(), std::min<size_t>(16, state_.profile.name.size()),
                  name.begin());
      // The entry's answer follows the first model name that goes out.
      if (answer(UpdateAnswer::ModelName, 0x01, 0, name) && entryReplyPending_) {
        // Cleared before the fault rules see the entry reply, so a dropped reply isn't sent at the
        // next name request either.
        entryReplyPending_ = false;
        // Code, sub-code 01, then the result.
        Bytes message = {
            kStart, model_config::kMakerMidiId, 0x10, kModelByte, 0x14, 0x00, 0x70, 0x0A, 0x01};
        // answer() puts the result right after the code, with no place for the sub-code, so this
        // message goes through the fault rules by itself.
        uint8_t result = 0;
        bool longer = false;
        uint64_t late = 0;
        if (shapeAnswer(UpdateAnswer::EntryReply, result, longer, late)) {
          message.push_back(result);
          if (longer) message.push_back(0);
          message.push_back(kEnd);
          send(std::move(message), late);
        }
      }
      return;
    }
    case 0x02: {
      Bytes records(state_.firmwareVersion.begin(), state_.firmwareVersion.end());
      // Data bytes inside a system-exclusive message must stay below 0x80.
      for (uint8_t& byte : records) byte &= 0x7F;
      answer(UpdateAnswer::Version, 0x02, 0, records);
      return;
    }
    case 0x03: {
      // Read in message order, 3, 5 and 2 bytes; readGroups() moves at along. All three are tested
      // before one is used.
      const auto number = readGroups(payload, at, 3);
      const auto size = readGroups(payload, at, 5);
      const auto checksum = readGroups(payload, at, 2);
      // The packet count below divides by the last header's packet size, so there must be a header
      // and its packet size can't be zero.
      if (!number || !size || !checksum || *size > kLargestSector || areas_.empty() ||
          areas_.back().packetSize == 0) {
        ++rejected_;
        return;
      }
      Sector sector;
      sector.number = uint16_t(*number);
      sector.size = *size;
      sector.checksum = uint8_t(*checksum);
      // Looks like an erased sector until packets arrive.
      sector.data.assign(sector.size, 0xFF);
      // Rounds up: 1000 bytes in packets of 256 make 1255 / 256 = 4 packets, the last one short.
      const uint32_t packets =
          (sector.size + areas_.back().packetSize - 1) / areas_.back().packetSize;
      sector.received.assign(packets, false);
      sector_ = std::move(sector);
      Bytes body;
      appendGroups(body, *number, 3);
      answer(UpdateAnswer::SectorSetting, 0x03, 0, body);
      return;
    }
    case 0x05:
    case 0x06:
    case 0x07: {
      const auto number = readGroups(payload, at, 3);
      if (!number) {
        ++rejected_;
        return;
      }
      const uint8_t code = payload[0];
      bool written = false;
      // Only the sector set last, with its data found good, may change the flash; otherwise the
      // answer carries the failure result.
      if (sector_ && sector_->number == *number && sector_->good) {
        // Code 05 erases, 06 writes and 07 does both.
        writeSector(code != 0x06, code != 0x05);
        written = true;
      }
      Bytes body;
      appendGroups(body, *number, 3);
      const UpdateAnswer kind = code == 0x05   ? UpdateAnswer::Erase
                                : code == 0x06 ? UpdateAnswer::Write
                                               : UpdateAnswer::EraseAndWrite;
      answer(kind, code, written ? 0 : kFailure, body);
      return;
    }
    case 0x0A:
      // Leaving gets no answer; it shows in leaveRequested().
      if (payload.size() == 2 && payload[1] == 0x02) leave();
      return;
    default:
      // An unknown code is passed over without an answer and doesn't count as rejected.
      return;
  }
}

void UpdateMode::handleChange(std::span<const uint8_t> payload) {
  size_t at = 1;
  if (payload.empty() || payload[0] != 0x08) return;
  const auto checksum = readGroups(payload, at, 2);
  if (!checksum || areas_.empty()) {
    ++rejected_;
    return;
  }
  Area& area = areas_.back();
  uint8_t sum = 0;
  bool whole = true;
  // Only sectors listed with data are summed. One missing from the flash fails the area, while an
  // empty list counts as whole with a sum of 0.
  for (uint16_t number : area.sectors) {
    const auto found = flash_.find({area.type, number});
    if (found == flash_.end()) {
      whole = false;
      break;
    }
    for (uint8_t byte : found->second) sum = uint8_t(sum + byte);
  }
  // Eight bits are compared, which is why the checksum travels in two groups: 0xFB arrives as 01
  // 7B.
  area.verified = whole && uint8_t(-sum) == *checksum;
  answer(UpdateAnswer::AreaChecksum, 0x09, area.verified ? 0 : kFailure, {});
}

void UpdateMode::handleBulk(std::span<const uint8_t> payload) {
  if (payload.empty()) return;
  const uint8_t code = payload[0];
  if (code == 0x01) {
    const Bytes header = unpackBulk(payload.subspan(1));
    // The sector list starts at offset 84, so all the fixed fields lie inside. The header's stated
    // length may be smaller than what was unpacked, since packing pads to a multiple of seven.
    if (header.size() < 84 || little(header, 0, 4) > header.size()) {
      ++rejected_;
      return;
    }
    takeAreaHeader(header);
    answerBulk(UpdateAnswer::AreaHeader, 0x02, 0, {0x00});
  } else if (code == 0x03) {
    answerBulk(UpdateAnswer::AreaHeaders, 0x04, 0, {});
  } else if (code == 0x05) {
    size_t at = 1;
    const auto number = readGroups(payload, at, 3);
    if (!number) {
      ++rejected_;
      return;
    }
    // The packet number is sent unpacked; at now stands behind it, where the packed data begins.
    takePacket(*number, payload.subspan(at));
  }
}

void UpdateMode::takeAreaHeader(const Bytes& header) {
  Area area;
  area.type = field(header, 24, kFieldWidth);
  area.version = field(header, 72, kFieldWidth);
  area.packetSize = little(header, 68, 4);
  const uint32_t sectors = little(header, 80, 2);
  // Stops at the stated count or at the last record that fits whole: 119 bytes hold two, as 84 +
  // 32 = 116 fits and 132 doesn't.
  for (uint32_t i = 0; i < sectors && 84 + 16 * (i + 1) <= header.size(); ++i) {
    // A sector without data has nothing in the flash to check.
    if (little(header, 84 + 16 * i + 8, 4) == 0) continue;
    area.sectors.push_back(uint16_t(little(header, 84 + 16 * i, 2)));
  }
  areas_.push_back(std::move(area));
  // The open sector's packets were counted with the previous area's packet size, so it can't stay
  // open under this one.
  sector_.reset();
}

void UpdateMode::takePacket(uint32_t number, std::span<const uint8_t> packed) {
  // Packets are numbered from 1, and the upper bound keeps from below the sector's size.
  if (!sector_ || number == 0 || number > sector_->received.size()) {
    ++rejected_;
    return;
  }
  const uint32_t packetSize = areas_.back().packetSize;
  const uint32_t from = (number - 1) * packetSize;
  // Packet 4 of 256 bytes starts at 768, so in a sector of 1000 bytes it brings only 232.
  const uint32_t count = std::min(packetSize, sector_->size - from);
  const Bytes data = unpackBulk(packed);
  // Surplus is normal: 232 bytes travel as 34 groups and unpack to 238, of which the padding is
  // left out.
  if (data.size() < count) {
    ++rejected_;
    return;
  }
  std::copy_n(data.begin(), count, sector_->data.begin() + from);
  sector_->received[number - 1] = true;
  Bytes body;
  appendGroups(body, number, 3);
  answerBulk(UpdateAnswer::DataPacket, 0x06, 0, body);
  // The report hangs on the highest number, not on completeness; if that packet comes with gaps
  // before it, the report is a failure.
  if (number != sector_->received.size()) return;
  // The sector's last packet: the mixer reports by itself what it holds.
  const bool whole = std::all_of(sector_->received.begin(), sector_->received.end(),
                                 [](bool received) { return received; });
  sector_->good = whole && sumComplement(sector_->data) == sector_->checksum;
  Bytes status;
  appendGroups(status, sector_->number, 3);
  appendGroups(status, sector_->size, 5);
  appendGroups(status, sumComplement(sector_->data), 2);
  answer(UpdateAnswer::AreaStatus, 0x04, sector_->good ? 0 : kFailure, status);
}

void UpdateMode::writeSector(bool erase, bool write) {
  // Creates the entry if needed, so a write works without an erase before it and replaces the
  // contents whole.
  Bytes& flash = flash_[{areas_.back().type, sector_->number}];
  if (erase) flash.assign(sector_->size, 0xFF);
  if (write) flash = sector_->data;
}

void UpdateMode::leave() {
  leaveRequested_ = true;
  for (const Area& area : areas_) {
    // Areas whose checksum wasn't confirmed leave the version records as they are.
    if (!area.verified) continue;
    std::string& records = state_.firmwareVersion;
    bool found = false;
    for (size_t at = 0; at + kRecordWidth <= records.size(); at += kRecordWidth) {
      if (plainName(std::string_view(records).substr(at)) != plainName(area.type)) continue;
      // Replaces eight bytes with eight, so the records behind keep their places and the name
      // keeps its spelling.
      records.replace(at + kFieldWidth, kFieldWidth, padded(area.version));
      found = true;
    }
    if (!found) records += padded(area.type) + padded(area.version);
  }
}

// Lets every matching rule act on the same answer, so one may fail it while another delays it.
bool UpdateMode::shapeAnswer(UpdateAnswer kind, uint8_t& result, bool& longer, uint64_t& late) {
  for (UpdateFault& rule : faults_.rules) {
    if (rule.answer != kind || rule.times <= 0) continue;
    // With after 1 and times 2, the first matching answer passes untouched and the second and
    // third are hit.
    if (rule.after > 0) {
      --rule.after;
      continue;
    }
    --rule.times;
    switch (rule.kind) {
      case UpdateFaultKind::Drop:
        // Ends the walk, so rules further down aren't counted down for this answer.
        return false;
      case UpdateFaultKind::Fail:
        result = kFailure;
        break;
      case UpdateFaultKind::WrongLength:
        longer = true;
        break;
      case UpdateFaultKind::Late:
        late = rule.lateNanos;
        break;
    }
  }
  return true;
}

bool UpdateMode::answer(UpdateAnswer kind, uint8_t code, uint8_t result, const Bytes& body) {
  bool longer = false;
  uint64_t late = 0;
  if (!shapeAnswer(kind, result, longer, late)) return false;
  Bytes message = {kStart, model_config::kMakerMidiId, 0x10, kModelByte, 0x14, 0x00, 0x70, code,
                   result};
  message.insert(message.end(), body.begin(), body.end());
  if (longer) message.push_back(0);
  message.push_back(kEnd);
  send(std::move(message), late);
  return true;
}

void UpdateMode::answerBulk(UpdateAnswer kind, uint8_t code, uint8_t result, const Bytes& body) {
  bool longer = false;
  uint64_t late = 0;
  if (!shapeAnswer(kind, result, longer, late)) return;
  // Both the count and the checksum are taken over these bytes. The surplus byte goes in before
  // them, so a message of the wrong length is still consistent in itself.
  Bytes counted = {0x00, 0x70, code, result};
  counted.insert(counted.end(), body.begin(), body.end());
  if (longer) counted.push_back(0);
  Bytes message = {kStart, model_config::kMakerMidiId, 0x00, kModelByte};
  appendGroups(message, uint32_t(counted.size()), 2);
  // Stands between the count and the counted bytes and belongs to neither, as handleMessage()
  // expects of incoming dumps.
  message.push_back(0x14);
  message.insert(message.end(), counted.begin(), counted.end());
  // The mixer's fault switches hold in this mode too.
  message.push_back(uint8_t((bulkChecksum(counted) + (state_.faults.badChecksum ? 1 : 0)) & 0x7F));
  message.push_back(kEnd);
  send(std::move(message), late);
}

void UpdateMode::send(Bytes message, uint64_t late) {
  // Done here so that it reaches every answer; the bulk checksum doesn't cover this byte.
  if (state_.faults.makerId) message[1] = *state_.faults.makerId;
  if (late == 0) {
    outbox_.post(std::move(message), true);
    return;
  }
  late_.emplace(now_ + late, std::move(message));
  // Asks for the earliest waiting answer, which may be an older one than this.
  outbox_.scheduleTick(late_.begin()->first);
}

void UpdateMode::tick(uint64_t now) {
  while (!late_.empty() && late_.begin()->first <= now) {
    // Answers due at the same time leave in the order they were queued, since a multimap keeps
    // equal keys in insertion order.
    outbox_.post(std::move(late_.begin()->second), true);
    late_.erase(late_.begin());
  }
  outbox_.scheduleTick(late_.empty() ? platform::clock::kNever : late_.begin()->first);
}

}  // namespace sim::mixer
