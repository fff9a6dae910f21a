// Tasks, the step machine and its signals.
#include "CommandManager.h"
#include "ParameterChange.h"
#include "UFAreaData.h"
#include "UFSector.h"
#include "UpdaterProtocol.h"

using namespace UpdaterCommand;

namespace {

constexpr int kRestart = 1;
constexpr int kTries = 2;
constexpr int kEntryModelName = 1;
constexpr int kEntryReply = 2;

}  // namespace

// Receivers write their answer through the pointer before emit returns, so they must be connected
// directly; a queued one would write to a dead local. Without an answer it stays 0.
int CommandManager::emitDone(bool error, int id) {
  int answer = 0;
  emit commandDone(error, id, &answer);
  return answer;
}

void CommandManager::reportFailure(int id) {
  if (emitDone(true, id) == kRestart) restartUpdate();
}

void CommandManager::restartUpdate() {
  areaStatusRetries_ = kTries;
  currentTask_ = 1;
  processState_ = 1;
  requestCommand(UpdateModeEntry, areaNumber_, sectorIndex_, packetIndex_);
  // State 2 is set after the entry command and before the port search, so the search's reply finds
  // the state that accepts it. The reply to the entry command is collected in state 3.
  processState_ = 2;
  requestPortSearch();
}

// The state is set before the request goes out, so the reply meets the case waiting for it. Only a
// data packet carries packetIndex_; other commands pass 0.
void CommandManager::issue(int state, int command) {
  processState_ = state;
  requestCommand(command, areaNumber_, sectorIndex_,
                 command == UpdateDataPacket ? packetIndex_ : 0);
}

// Task 0 opens the port and asks for the version, 1 runs the whole update and 2 leaves update
// mode. A negative task is only recorded; one above 2 changes nothing.
void CommandManager::startTask(int task) {
  if (task > 2) return;
  currentTask_ = task;
  if (task < 0) return;
  if (task == 0) {
    if (openDevPort()) {
      emitDone(false, PortSearch);
      issue(4, VersionNumber);
    } else {
      reportFailure(PortSearch);
    }
  } else if (task == 1) {
    restartUpdate();
  } else {
    processState_ = UpdateModeExit;
    emit commandRequest(UpdateModeExit);
    parameterChange_->convertToSysEx(UpdateModeExit, nullptr);
    QTimer::singleShot(timing_.leaveDelayMs, this, &CommandManager::slotTimeOut3);
  }
}

int CommandManager::getProressPos() const {
  // areaNumber_ counts from 1 and the offsets from 0: area 3 reads entry 2, and 0 or less falls
  // back to the first.
  const int index = areaNumber_ < 1 ? 0 : areaNumber_ - 1;
  return index < progressOffsets_.size() ? progressOffsets_[index] : 0;
}

void CommandManager::onVersion() {
  // The task the reply belongs to: the receiver may start another from
  // within commandDone.
  const int task = currentTask_;
  emitDone(false, VersionNumber);
  if (task != 1) return;
  progressEnabled_ = true;
  sectorIndex_ = 0;
  progressCount_ = 0;
  areaNumber_ = getValidAreaCounterTop();
  // Nothing flagged: nothing to write, so the update is done.
  if (areaNumber_ > updateFile_.areaCount()) {
    emitDone(false, AllChecksumVerify);
    return;
  }
  // In mode 1, MetaDatas goes first and its reply leads on to MetaData; otherwise the update
  // starts at MetaData.
  if (updateMode_ == 1) {
    issue(MetaDatas, MetaDatas);
  } else {
    issue(MetaData, MetaData);
  }
}

void CommandManager::startArea() {
  sectorIndex_ = 0;
  remainingTries_ = kTries;
  issue(MetaData, MetaData);
}

// The sector is written: on to the next one, or to the area checksum.
void CommandManager::nextSector() {
  ++sectorIndex_;
  const UFAreaData* area = updateFile_.area(areaNumber_ - 1);
  if (area != nullptr && sectorIndex_ < area->sectorCount()) {
    issue(UpdateAreaSetting, UpdateAreaSetting);
  } else {
    issue(AllChecksumVerify, AllChecksumVerify);
  }
}

void CommandManager::finishArea() {
  if (updateMode_ == 1) {
    // In mode 1 the flagged areas follow one another. A number above areaCount() means none is
    // left, and the AllChecksumVerify signal then reports the whole update done.
    const int next = getNextValidAreaCounter();
    if (next <= updateFile_.areaCount()) {
      areaNumber_ = next;
      startArea();
      return;
    }
  }
  emitDone(false, AllChecksumVerify);
}

// processState_ decides which reply counts: an id the state does not wait for is ignored, a
// failure is retried or reported, and a success leads to the next command. Beyond the numbered
// states 2 to 4, the state is the id of the command awaited.
void CommandManager::notifyProcessBasic(int id, uint8_t result) {
  const bool ok = result == 0;
  const UFAreaData* area = updateFile_.area(areaNumber_ - 1);
  switch (processState_) {
    case 2:
      if (id != PortSearch) return;
      if (!ok) return reportFailure(PortSearch);
      {
        const int task = currentTask_;
        emitDone(false, PortSearch);
        if (task == 0 || task == 2) {
          issue(4, VersionNumber);
        } else if (task == 1) {
          processState_ = 3;
          entryFlags_ = 0;
          startModelNameRequest();
        }
      }
      return;
    case 3:
      if (id != ModelName && id != UpdateModeEntry) return;
      if (!ok) return reportFailure(ModelName);
      // The model name must arrive before the entry reply: ModelName sets 1 and UpdateModeEntry
      // then makes 3, which goes on to the version. An entry reply on its own makes 2 and fails
      // the entry; a model name on its own keeps waiting.
      entryFlags_ |= id == ModelName ? kEntryModelName : kEntryReply;
      if (entryFlags_ == (kEntryModelName | kEntryReply)) {
        issue(4, VersionNumber);
      } else if (entryFlags_ == kEntryReply) {
        // The timers are stopped before the report, since the answer may restart the update from
        // inside that call.
        timeoutTimer1_.stop();
        timeoutTimer2_.stop();
        intervalCommand_ = 0;
        killIntervalTimer();
        reportFailure(ModelName);
      }
      return;
    case 4:
      if (id != VersionNumber) return;
      if (!ok) return reportFailure(VersionNumber);
      return onVersion();
    case MetaDatas:
      if (id != MetaDatas) return;
      if (!ok) return reportFailure(MetaDatas);
      sectorIndex_ = 0;
      remainingTries_ = kTries;
      emitDone(false, MetaDatas);
      issue(MetaData, MetaData);
      return;
    case MetaData:
      if (id != MetaData) return;
      if (!ok) return reportFailure(MetaData);
      emitDone(false, MetaData);
      sectorIndex_ = 0;
      remainingTries_ = kTries;
      // An area without sectors has nothing to send: on to its checksum.
      if (area == nullptr || area->sectorCount() <= 0)
        return issue(AllChecksumVerify, AllChecksumVerify);
      issue(UpdateAreaSetting, UpdateAreaSetting);
      return;
    case UpdateAreaSetting: {
      if (id != UpdateAreaSetting) return;
      if (!ok) {
        if (remainingTries_ > 0) {
          --remainingTries_;
          packetIndex_ = 0;
          return issue(UpdateAreaSetting, UpdateAreaSetting);
        }
        return reportFailure(UpdateAreaSetting);
      }
      remainingTries_ = kTries;
      packetIndex_ = 0;
      sectorsInArea_ = area != nullptr ? area->sectorCount() : 0;
      if (sectorsInArea_ <= 0) return issue(AllChecksumVerify, AllChecksumVerify);
      emitDone(false, UpdateAreaSetting);
      const UFSector* sector = area->sector(sectorIndex_);
      packetsInSector_ = sector != nullptr ? sector->packetCount() : 0;
      // A sector without packets has nothing to write: on to the next one.
      if (packetsInSector_ <= 0) return nextSector();
      issue(UpdateDataPacket, UpdateDataPacket);
      return;
    }
    case UpdateDataPacket:
      if (id != UpdateDataPacket) return;
      if (!ok) {
        // kTries is restored before each new packet, so a packet may be sent three times in all;
        // the third failure in a row is reported.
        if (remainingTries_ > 0) {
          --remainingTries_;
          return issue(UpdateDataPacket, UpdateDataPacket);
        }
        return reportFailure(UpdateDataPacket);
      }
      if (sectorIndex_ >= sectorsInArea_) return;
      emit updateDataTransmitted(areaNumber_, sectorIndex_, packetIndex_);
      emitDone(false, UpdateDataPacket);
      // progressEnabled_ is off while a sector is sent again after a bad status, so its packets do
      // not count twice. The comparison keeps the count from passing the total.
      if (progressEnabled_ && progressCount_ < totalBlockCount_) {
        ++progressCount_;
        emit progressValueChanged(progressCount_);
      }
      ++packetIndex_;
      remainingTries_ = kTries;
      // With 3 packets, indexes 0 to 2 are sent; at 3 the sector is complete and its status is
      // asked for.
      if (packetIndex_ < packetsInSector_) return issue(UpdateDataPacket, UpdateDataPacket);
      processState_ = UpdateAreaStatus;
      requestProcess(UpdateAreaStatus);
      return;
    case UpdateAreaStatus:
      if (id != UpdateAreaStatus) return;
      if (!ok) {
        progressEnabled_ = false;
        // A bad status sends the whole sector again, beginning with its setting. The counter is
        // refilled by restartUpdate and by the restart after a failed checksum, not for each
        // sector, so the sectors in between share its two tries.
        if (areaStatusRetries_ > 0) {
          --areaStatusRetries_;
          packetIndex_ = 0;
          return issue(UpdateAreaSetting, UpdateAreaSetting);
        }
        return reportFailure(UpdateAreaStatus);
      }
      emitDone(false, UpdateAreaStatus);
      progressEnabled_ = true;
      // A dice area is erased and written by two commands, each with its own tries; other areas
      // use the combined one.
      if (updateType(areaNumber_ - 1) == 1) {
        remainingTries_ = kTries;
        return issue(SectorErase, SectorErase);
      }
      issue(SectorEraseAndUpdate, SectorEraseAndUpdate);
      return;
    case SectorErase:
      if (id != SectorErase) return;
      if (!ok) {
        if (remainingTries_ > 0) {
          --remainingTries_;
          return issue(SectorErase, SectorErase);
        }
        return reportFailure(SectorErase);
      }
      emitDone(false, SectorErase);
      remainingTries_ = kTries;
      issue(SectorUpdate, SectorUpdate);
      return;
    case SectorEraseAndUpdate:
    case SectorUpdate:
      if (id != SectorEraseAndUpdate && id != SectorUpdate) return;
      if (!ok) {
        if (remainingTries_ > 0) {
          // The state, not the received id, names the command to repeat, because both ids are
          // accepted in both states.
          --remainingTries_;
          return issue(processState_, processState_);
        }
        return reportFailure(processState_);
      }
      emitDone(false, id);
      nextSector();
      return;
    case AllChecksumVerify:
      if (id != AllChecksumVerify) return;
      if (ok) return finishArea();
      if (emitDone(true, AllChecksumVerify) == kRestart) {
        // A restart here rewrites only the current area, so the progress returns to where that
        // area began: after a first area of 10 packets, a failed second area goes back to 10.
        progressCount_ = getProressPos();
        sectorIndex_ = 0;
        areaStatusRetries_ = kTries;
        packetIndex_ = 0;
        issue(UpdateAreaSetting, UpdateAreaSetting);
      }
      return;
    default:
      return;
  }
}
