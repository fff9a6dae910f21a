// Reply hand-over, on the receive thread.
#include <QCoreApplication>
#include <QMutexLocker>

#include "CommandManager.h"
#include "NotifyEvent.h"
#include "UpdaterProtocol.h"
#include "UpdaterReply.h"

using namespace UpdaterCommand;

void CommandManager::notify(int id, const uint8_t* message, uint32_t length) {
  // Ids outside 0 to kLastId and empty messages are dropped before replyResult_ is touched, so it
  // keeps its previous value.
  if (message == nullptr || length == 0 || id > kLastId || id < 0) return;
  replyResult_ = 0;
  // For these ids the result stays 0 and no event is posted.
  if (id == 0 || id == PortSearch || id == UpdateModeExit) return;
  std::optional<uint16_t> tag;
  replyResult_ = handleReply(id, message, length, tag);
  // fetch_add returns the count before this reply, so a reply that finds kMostWaitingReplies
  // already waiting takes its own count back and is not posted. It has been decoded by then, so
  // its versions are stored all the same.
  if (waitingReplies_.fetch_add(1) >= kMostWaitingReplies) {
    --waitingReplies_;
    return;
  }
  QCoreApplication::postEvent(this, new NotifyEvent(id, replyResult_, tag),
                              Qt::NormalEventPriority);
}

uint8_t CommandManager::handleReply(int id, const uint8_t* message, uint32_t length,
                                    std::optional<uint16_t>& tag) {
  const UpdaterReply reply = UpdaterReply::decode(id, message, int(length));
  switch (id) {
    case VersionNumber: {
      // isUpdateArea reads this list under the same mutex, and the old entries are deleted here,
      // so no pointer to one may outlive the lock.
      QMutexLocker locker(&deviceVersionMutex_);
      qDeleteAll(deviceVersions_);
      deviceVersions_.clear();
      for (const DeviceVersionEntry& entry : reply.versions) {
        deviceVersions_.append(new DeviceVersionEntry(entry));
      }
      return reply.result;
    }
    case UpdateDataPacket:
      tag = reply.packetNumber;
      return reply.result;
    case UpdateAreaStatus:
    case UpdateAreaSetting:
    case SectorEraseAndUpdate:
    case SectorErase:
    case SectorUpdate:
      tag = reply.sectorNumber;
      return reply.result;
    default:
      return reply.result;
  }
}
