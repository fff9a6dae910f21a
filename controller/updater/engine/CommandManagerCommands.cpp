// Issuing commands, their guards and the interval timer.
#include <PlatformClock/PlatformClock.h>

#include <QTimerEvent>

#include "BulkDump.h"
#include "CommandManager.h"
#include "NotifyEvent.h"
#include "OutThread.h"
#include "ParameterChange.h"
#include "SysExFunctions.h"
#include "UFAreaData.h"
#include "UFSector.h"
#include "UpdaterProtocol.h"

using namespace UpdaterCommand;

namespace {

// Handed to notifyProcessBasic() in place of a reply's result when no answer came in time.
constexpr uint8_t kTimeout = 255;

// The commands that work on an area of the update file; requestCommand() drops them when the area
// index lies beyond the file.
bool namesArea(int id) {
  return id == MetaData || id == UpdateAreaSetting || id == UpdateDataPacket ||
         id == SectorEraseAndUpdate || id == SectorErase || id == SectorUpdate;
}

}  // namespace

// The output thread exists only while a port is open, so without a port this returns false.
bool CommandManager::output(const std::vector<uint8_t>& message) {
  if (!outThread_) return false;
  return outThread_->sendSysEx(message, false);
}

// Sector commands wait as long as the file says the sector needs. With an erase time of 3, a write
// time of 5 and a unit of 100 ms, SectorErase gets 300 ms and SectorEraseAndUpdate 800 ms.
int CommandManager::guardMs(int id, int area, int sector) const {
  const UFAreaData* areaData = updateFile_.area(area);
  const UFSector* sectorData = areaData != nullptr ? areaData->sector(sector) : nullptr;
  // Read as the signed values they are; a negative total times out at once.
  const int erase = sectorData != nullptr ? qint16(sectorData->eraseTime()) : 0;
  const int write = sectorData != nullptr ? qint16(sectorData->writeTime()) : 0;
  int units = 0;
  switch (id) {
    case VersionNumber:
      return timing_.versionGuardMs;
    case UpdateModeEntry:
      return timing_.entryGuardMs;
    case UpdateAreaStatus:
      return timing_.areaStatusGuardMs;
    case AllChecksumVerify:
      return timing_.checksumGuardMs;
    case SectorEraseAndUpdate:
      units = erase + write;
      break;
    case SectorErase:
      units = erase;
      break;
    case SectorUpdate:
      units = write;
      break;
    default:
      return timing_.transferGuardMs;
  }
  return std::max(0, units * timing_.sectorTimeUnitMs);
}

// The area counts from 1, while sector and packet count from 0: area 3 becomes index 2, and areas
// 0 and 1 both become index 0. The signal goes out before the area check, so it also announces a
// command that is then dropped.
void CommandManager::requestCommand(int id, int area, int sector, int packet) {
  if (id > kLastId || id < 0 || area < 0 || sector < 0 || packet < 0) return;
  emit commandRequest(id);
  if (id == 0) return;
  const int index = area < 1 ? 0 : area - 1;
  if (namesArea(id) && index >= updateFile_.areaCount()) return;
  if (id == PortSearch) {
    releaseDevPort();
    // A failed opening leaves the interval timer running, so the next tick tries again.
    if (!openDevPort()) return;
    // The interval ends before the result is passed on, because handling the result may start a
    // new interval that must not be killed here.
    intervalCommand_ = 0;
    killIntervalTimer();
    notifyProcessBasic(PortSearch, 0);
    return;
  }
  sendGuarded(id, index, sector, packet);
}

// Builds and sends the message of a command, then arms the guard that waits for its reply. The
// early returns do neither, so no timeout will follow them. The tag holds the sector or packet
// number by which customEvent() tells a late reply from the awaited one.
void CommandManager::sendGuarded(int id, int index, int sector, int packet) {
  const UFAreaData* areaData = updateFile_.area(index);
  const UFSector* sectorData = areaData != nullptr ? areaData->sector(sector) : nullptr;
  std::optional<uint16_t> tag;
  std::vector<uint8_t> payload;
  switch (id) {
    case MetaData: {
      if (areaData == nullptr || areaData->header().isEmpty()) return;
      const QByteArray& header = areaData->header();
      convertTo7bit(reinterpret_cast<const uint8_t*>(header.constData()), int(header.size()),
                    payload);
      bulkDump_->convertToSysEx(id, payload);
      break;
    }
    case MetaDatas: {
      // Joins the headers of the flagged areas in file order into one message.
      for (int i = 0; i < updateFile_.areaCount(); ++i) {
        const UFAreaData* each = updateFile_.area(i);
        if (each == nullptr || !each->updateFlag() || each->header().isEmpty()) continue;
        convertTo7bit(reinterpret_cast<const uint8_t*>(each->header().constData()),
                      int(each->header().size()), payload);
      }
      bulkDump_->convertToSysEx(id, payload);
      break;
    }
    case UpdateDataPacket: {
      if (sectorData == nullptr || sectorData->data().isEmpty() || areaData->packetSize() < 1) {
        return;
      }
      // With a packet size of 256 and a sector of 600 bytes, packets 0 and 1 carry 256 bytes and
      // packet 2 the remaining 88. Packet 3 would start at 768, past the end, and is not sent.
      const qsizetype from = qsizetype(packet) * areaData->packetSize();
      if (from >= sectorData->data().size()) return;
      const qsizetype count =
          std::min<qsizetype>(areaData->packetSize(), sectorData->data().size() - from);
      // Packet numbers count from 1 in the message: packet 0 goes out as 1, and the tag must use
      // the same number.
      translateUint16(payload, uint16_t(packet + 1));
      convertTo7bit(reinterpret_cast<const uint8_t*>(sectorData->data().constData() + from),
                    int(count), payload);
      bulkDump_->convertToSysEx(id, payload);
      tag = uint16_t(packet + 1);
      break;
    }
    case UpdateAreaSetting:
      if (sectorData == nullptr) return;
      translateUint16(payload, sectorData->number());
      translateUint32(payload, uint32_t(sectorData->size()));
      translateUint8(payload, sectorData->checksum());
      parameterChange_->convertToSysEx(id, &payload);
      tag = sectorData->number();
      break;
    case SectorEraseAndUpdate:
    case SectorErase:
    case SectorUpdate:
      if (sectorData == nullptr) return;
      translateUint16(payload, sectorData->number());
      parameterChange_->convertToSysEx(id, &payload);
      tag = sectorData->number();
      break;
    case AllChecksumVerify: {
      uint8_t checksum = 0;
      calcAreaCheckSum(index, checksum);
      translateUint8(payload, checksum);
      parameterChange_->convertToSysEx(id, &payload);
      break;
    }
    // Builds no message: this only arms the guard for a status that the mixer is to report, tagged
    // with the current sector if there is one.
    case UpdateAreaStatus:
      if (sectorData != nullptr) tag = sectorData->number();
      break;
    default:
      parameterChange_->convertToSysEx(id, nullptr);
      break;
  }
  // Leaving update mode has no guard, so no timeout is reported for it.
  if (id == UpdateModeExit) return;
  startGuard(id, guardMs(id, index, sector), tag);
}

// UpdateModeEntry has the second timer to itself, so its guard and that of another command can run
// side by side. The guard is stored first because setTimeOut() keeps the tag only if the command
// already matches.
void CommandManager::startGuard(int command, int ms, std::optional<uint16_t> tag) {
  const bool second = command == UpdateModeEntry;
  (second ? timer2_ : timer1_) = Guard{command, tag};
  setTimeOut(true, command, ms, second);
}

void CommandManager::setTimeOut(bool start, int command, int ms, bool second) {
  QTimer& timer = second ? timeoutTimer2_ : timeoutTimer1_;
  Guard& guard = second ? timer2_ : timer1_;
  timer.stop();
  if (!start) return;
  if (guard.command != command) guard = Guard{command, {}};
  timer.start(ms);
}

void CommandManager::killIntervalTimer() {
  if (intervalTimerId_ != 0) killTimer(intervalTimerId_);
  intervalTimerId_ = 0;
}

// Only one interval runs at a time; starting one replaces the other. With tries at 0 or below,
// timerEvent() counts nothing down and the ticks go on until stopped.
void CommandManager::setIntervalTimer(bool start, int command, int ms, int tries) {
  killIntervalTimer();
  if (!start) {
    intervalCommand_ = 0;
    return;
  }
  intervalCommand_ = command;
  remainingTries_ = tries;
  intervalTimerId_ = startTimer(ms, Qt::PreciseTimer);
}

void CommandManager::requestPortSearch() {
  setIntervalTimer(true, PortSearch, timing_.portSearchTickMs, timing_.portSearchTries);
}

void CommandManager::startModelNameRequest() {
  setIntervalTimer(true, ModelName, timing_.modelNameTickMs, timing_.modelNameTries);
}

// Stops the timers but leaves timer1_ and timer2_ as they are: the timeout slots read the command
// from them after this call.
void CommandManager::stopAllTimeoutTimer() {
  timeoutTimer1_.stop();
  timeoutTimer2_.stop();
  intervalCommand_ = 0;
  killIntervalTimer();
}

void CommandManager::timerEvent(QTimerEvent* event) {
  if (event->timerId() != intervalTimerId_ || intervalTimerId_ == 0) return;
  // Copied first, since a successful port search clears or replaces intervalCommand_ during this
  // tick.
  const int command = intervalCommand_;
  if (command == PortSearch) {
    requestCommand(PortSearch, 0, 0, 0);
  } else if (command == ModelName) {
    emit commandRequest(ModelName);
    parameterChange_->convertToSysEx(ModelName, nullptr);
  }
  // A tick whose action ended the interval without starting another (the
  // port opened for a check or a leave) counts nothing down: the version
  // request it led to keeps its guard.
  if (intervalTimerId_ == 0) return;
  // The count drops after the tick's own attempt: with 3 tries, the third tick still makes its
  // attempt and then reports the timeout.
  if (remainingTries_ > 0 && --remainingTries_ == 0) {
    timeoutTimer1_.stop();
    timeoutTimer2_.stop();
    intervalCommand_ = 0;
    killIntervalTimer();
    notifyProcessBasic(command == PortSearch || command == ModelName ? command : 0, kTimeout);
  }
}

// Stops the timers before reporting, because the report may issue the next command, whose new
// guard must stay armed.
void CommandManager::slotTimeOut1() {
  stopAllTimeoutTimer();
  switch (timer1_.command) {
    case VersionNumber:
    case ModelName:
    case MetaData:
    case UpdateAreaSetting:
    case UpdateDataPacket:
    case UpdateAreaStatus:
    case SectorEraseAndUpdate:
    case AllChecksumVerify:
    case MetaDatas:
    case SectorErase:
    case SectorUpdate:
      notifyProcessBasic(timer1_.command, kTimeout);
      break;
    default:
      break;
  }
}

void CommandManager::slotTimeOut2() {
  stopAllTimeoutTimer();
  if (timer2_.command == UpdateModeEntry) notifyProcessBasic(UpdateModeEntry, kTimeout);
}

void CommandManager::slotTimeOut3() {
  processState_ = PortSearch - 1;
  requestPortSearch();
}

void CommandManager::customEvent(QEvent* event) {
  if (event->type() != NotifyEvent::kType) return;
  // Counted down before the reply is judged, so that an ignored one also frees its place under
  // kMostWaitingReplies.
  --waitingReplies_;
  const auto* reply = static_cast<NotifyEvent*>(event);
  const int id = reply->id();
  // A reply disarms only the guard that waits for it: a stray one (the extra
  // version replies of a port opening, a late answer to a retried packet)
  // leaves the running guard alone and is not taken as the awaited answer.
  if (id == UpdateModeEntry) {
    if (timer2_.command == id) {
      timer2_ = {};
      timeoutTimer2_.stop();
    }
  } else if (id == ModelName) {
    if (intervalCommand_ == ModelName) {
      intervalCommand_ = 0;
      killIntervalTimer();
    }
  } else if (timer1_.command == id) {
    // While the guard waits for packet 5, a late answer to packet 4 ends here and the guard runs
    // on. If either side has no tag, the command id alone decides.
    if (timer1_.tag && reply->tag() && *timer1_.tag != *reply->tag()) return;
    timer1_ = {};
    timeoutTimer1_.stop();
  }
  // Blocks the main thread for the pause; the factor turns milliseconds into nanoseconds, so 5
  // becomes 5,000,000.
  platform::clock::sleepFor(uint64_t(timing_.replyPauseMs) * 1'000'000);
  notifyProcessBasic(id, reply->result());
}

// The state is stored before the command is issued, because a port search can report its result
// from within the call. States without a case of their own are used directly as command ids, with
// the current area, sector and packet.
void CommandManager::requestProcess(int state) {
  processState_ = state;
  const int area = areaNumber_;
  switch (state) {
    case 1:
      requestCommand(UpdateModeEntry, area, sectorIndex_, packetIndex_);
      break;
    case 2:
      requestPortSearch();
      break;
    case 3:
      entryFlags_ = 0;
      startModelNameRequest();
      break;
    case 4:
      requestCommand(VersionNumber, area, sectorIndex_, packetIndex_);
      break;
    // Goes past requestCommand(), so it emits the signal and turns the area number into an index
    // itself.
    case UpdateAreaStatus:
      emit commandRequest(UpdateAreaStatus);
      sendGuarded(UpdateAreaStatus, area < 1 ? 0 : area - 1, sectorIndex_, 0);
      break;
    case UpdateModeExit:
      emit commandRequest(UpdateModeExit);
      parameterChange_->convertToSysEx(UpdateModeExit, nullptr);
      break;
    default:
      requestCommand(state, area, sectorIndex_, packetIndex_);
      break;
  }
}
