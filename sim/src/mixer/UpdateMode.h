#pragma once
// The mixer in its firmware-update mode, written from the device's side of
// the update protocol: it takes area headers, sector settings and data
// packets, checks each sector's data against the checksum it was told before
// it reports the sector's status, writes its flash on request, verifies an
// area's checksum over what it holds, and on the request to leave takes on
// the versions of the areas it verified.

#include <sim/UpdateFaults.h>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "MixerMode.h"
#include "SevenBitCoding.h"

namespace sim::mixer {

class ReplyOutbox;
struct MixerState;

class UpdateMode final : public MixerMode {
 public:
  // A flash sector, by the area type it belongs to and its number.
  using SectorKey = std::pair<std::string, uint16_t>;

  UpdateMode(MixerState& state, ReplyOutbox& outbox);

  // The request to enter update mode, in either mode.
  static bool asksToEnter(std::span<const uint8_t> message);
  // Entered: the answer to the entry request waits for the first model-name
  // request after the mixer is back on the bus.
  void enter();
  // The computer asked to leave; cleared by enter().
  bool leaveRequested() const { return leaveRequested_; }

  void handleMessage(std::span<const uint8_t> message, uint64_t now) override;
  // Sends the late answers that are due.
  void tick(uint64_t now) override;

  void setFaults(const UpdateFaults& faults) { faults_ = faults; }
  std::optional<Bytes> flashSector(const std::string& type, uint16_t number) const;
  // Messages that were not whole or not sound (bad count, checksum or layout).
  int rejectedMessages() const { return rejected_; }

 private:
  struct Area {
    std::string type;
    std::string version;
    uint32_t packetSize = 0;
    std::vector<uint16_t> sectors;  // the numbers of those with data
    bool verified = false;
  };
  struct Sector {
    uint16_t number = 0;
    uint32_t size = 0;
    uint8_t checksum = 0;
    Bytes data;
    std::vector<bool> received;
    bool good = false;
  };

  void handleRequest(std::span<const uint8_t> payload);
  void handleChange(std::span<const uint8_t> payload);
  void handleBulk(std::span<const uint8_t> payload);
  void takeAreaHeader(const Bytes& header);
  void takePacket(uint32_t number, std::span<const uint8_t> packed);
  void writeSector(bool erase, bool write);
  void leave();

  // Applies the fault rules; false when the answer is dropped.
  bool shapeAnswer(UpdateAnswer kind, uint8_t& result, bool& longer, uint64_t& late);
  void send(Bytes message, uint64_t late);
  // False when the answer was dropped.
  bool answer(UpdateAnswer kind, uint8_t code, uint8_t result, const Bytes& body);
  void answerBulk(UpdateAnswer kind, uint8_t code, uint8_t result, const Bytes& body);

  MixerState& state_;
  ReplyOutbox& outbox_;
  UpdateFaults faults_;
  bool entryReplyPending_ = false;
  bool leaveRequested_ = false;
  std::vector<Area> areas_;  // every header announced, the current one last
  std::optional<Sector> sector_;
  std::map<SectorKey, Bytes> flash_;
  int rejected_ = 0;
  std::multimap<uint64_t, Bytes> late_;  // by the time each is due
  uint64_t now_ = 0;
};

}  // namespace sim::mixer
