// The update data and the choice of the areas to write.
#include <QMutexLocker>

#include "CommandManager.h"
#include "UFAreaData.h"
#include "UFSector.h"

namespace {

constexpr int kKindDice = 1;

// Text that is not wholly a number counts as 0, so 12x gives 0, not 12.
int decimal(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  return ok ? value : 0;
}

// The sum wraps at 256 and starts from the one passed in, so calcAreaCheckSum can carry it from
// sector to sector.
uint8_t byteSum(const QByteArray& bytes, uint8_t sum) {
  for (char byte : bytes) sum = uint8_t(sum + uint8_t(byte));
  return sum;
}

}  // namespace

bool CommandManager::createUpdateData(const QString& path) {
  destroyUpdateData();
  if (!updateFile_.createData(path, this)) {
    destroyUpdateData();
    progressOffsets_.clear();
    totalBlockCount_ = 0;
    return false;
  }
  for (int i = 0; i < updateFile_.areaCount(); ++i) {
    if (UFAreaData* area = updateFile_.area(i)) area->setUpdateFlag(true);
  }
  // Offsets and total count flagged areas only, so the flags must be set first.
  initProgressData();
  updateMode_ = updateFile_.areaCount() >= 2 ? 1 : 0;
  return true;
}

// The area count survives this, so areaCount() may exceed the number of areas held; the loops over
// it therefore test area(i) for null.
void CommandManager::destroyUpdateData() {
  updateFile_.destroyData();
}

// The device's versions must have arrived before this runs: without them isUpdateArea flags
// nothing. The mode and the progress data are drawn from the flags and so come last.
void CommandManager::calc_update_area_and_update_mode() {
  bool diceFlagged = false;
  int flagged = 0;
  for (int i = 0; i < updateFile_.areaCount(); ++i) {
    UFAreaData* area = updateFile_.area(i);
    if (area == nullptr) continue;
    area->setUpdateFlag(isUpdateArea(i));
    if (!area->updateFlag()) continue;
    ++flagged;
    if (updateType(i) == kKindDice) diceFlagged = true;
  }
  // New sub-processor firmware needs the main program that goes with it.
  if (diceFlagged) {
    // Main areas left out by their own version are added and counted: a dice area alone gives
    // flagged 1 and mode 0, together with its main area 2 and mode 1.
    for (int i = 0; i < updateFile_.areaCount(); ++i) {
      UFAreaData* area = updateFile_.area(i);
      if (area == nullptr || area->updateFlag()) continue;
      if (area->type().compare(QLatin1String("main"), Qt::CaseInsensitive) != 0) continue;
      area->setUpdateFlag(true);
      ++flagged;
    }
  }
  updateMode_ = flagged >= 2 ? 1 : 0;
  initProgressData();
}

// The mixer's component names are matched without regard to case, as the
// version display matches them; the length must agree.
bool CommandManager::isUpdateArea(int index) {
  const UFAreaData* area = updateFile_.area(index);
  if (area == nullptr || area->version().isEmpty()) return false;
  QString deviceVersion;
  {
    // The receive thread deletes the entries when new versions arrive, so the version text is
    // taken out under the lock.
    QMutexLocker locker(&deviceVersionMutex_);
    const DeviceVersionEntry* found = nullptr;
    for (const DeviceVersionEntry* entry : deviceVersions_) {
      if (entry->name.compare(area->type(), Qt::CaseInsensitive) == 0) {
        found = entry;
        break;
      }
    }
    if (found == nullptr) return false;
    deviceVersion = found->version;
  }
  if (deviceVersion.isEmpty()) return true;
  int areaMajor = 0, areaMinor = 0, areaRevision = 0;
  int major = 0, minor = 0, revision = 0;
  getVersionNumber(area->version(), areaMajor, areaMinor, areaRevision);
  getVersionNumber(deviceVersion, major, minor, revision);
  // The modifier forces areas of equal or older version too, but only for components the device
  // has listed.
  if (modifierPressed_) return true;
  // The first part that differs decides: device 1.2.5 against area 1.3.0 compares 2 with 3 and
  // asks for the update. Equal versions do not.
  if (major != areaMajor) return major < areaMajor;
  if (minor != areaMinor) return minor < areaMinor;
  return revision < areaRevision;
}

int CommandManager::updateType(int index) const {
  const UFAreaData* area = updateFile_.area(index);
  if (area == nullptr) return 0;
  return area->type().compare(QLatin1String("dice"), Qt::CaseInsensitive) == 0 ? kKindDice : 0;
}

// The first character is skipped as a prefix. In V1.20b3 the dot is at 2 and the b at 5, giving
// major 1, minor 20 and revision 3; V1.2.5 gives 1, 2 and 5. A mark a or b takes precedence over a
// second dot.
bool CommandManager::getVersionNumber(const QString& text, int& major, int& minor, int& revision) {
  revision = 0;
  const qsizetype dot1 = text.indexOf(QLatin1Char('.'));
  const qsizetype dot2 = dot1 < 0 ? -1 : text.indexOf(QLatin1Char('.'), dot1 + 1);
  const auto part = [&text](qsizetype from, qsizetype to) {
    if (from < 0) from = 0;
    if (to < 0 || to > text.size()) to = text.size();
    return to > from ? text.mid(from, to - from) : QString();
  };
  major = decimal(part(1, dot1));
  const qsizetype a = text.indexOf(QLatin1Char('a'), 1);
  const qsizetype b = text.indexOf(QLatin1Char('b'), 1);
  const qsizetype mark = a >= 1 ? a : b;
  QString minorText;
  if (mark >= 1) {
    minorText = part(dot1 + 1, mark);
    revision = decimal(part(mark + 1, -1));
  } else if (dot2 < 1) {
    // Without any dot that is the whole text.
    minorText = part(dot1 + 1, -1);
  } else {
    minorText = part(dot1 + 1, dot2);
    revision = decimal(part(dot2 + 1, -1));
  }
  minor = decimal(minorText);
  return true;
}

void CommandManager::initProgressData() {
  progressOffsets_.clear();
  totalBlockCount_ = 0;
  for (int i = 0; i < updateFile_.areaCount(); ++i) {
    // An unflagged area gets an entry too, so the list stays aligned with the area indexes: with
    // 10, 7 and 5 packets and the second unflagged, the offsets are 0, 10, 10 and the total is 15.
    progressOffsets_.append(totalBlockCount_);
    const UFAreaData* area = updateFile_.area(i);
    if (area == nullptr || !area->updateFlag()) continue;
    for (int s = 0; s < area->sectorCount(); ++s) {
      if (const UFSector* sector = area->sector(s)) totalBlockCount_ += sector->packetCount();
    }
  }
}

bool CommandManager::isUpdateProg() const {
  for (int i = 0; i < updateFile_.areaCount(); ++i) {
    const UFAreaData* area = updateFile_.area(i);
    if (area != nullptr && area->updateFlag()) return true;
  }
  return false;
}

int CommandManager::checkUpdateArea() {
  const int count = updateFile_.areaCount();
  for (int i = 0; i < count; ++i) {
    UFAreaData* area = updateFile_.area(i);
    if (area == nullptr) return 0;
    area->setUpdateFlag(true);
  }
  return count;
}

// The result is an area number counting from 1. No flagged area gives count + 1, and an empty file
// gives 1, so a comparison with areaCount() covers both.
int CommandManager::getValidAreaCounterTop() const {
  const int count = updateFile_.areaCount();
  if (count <= 0) return 1;
  for (int i = 0; i < count; ++i) {
    const UFAreaData* area = updateFile_.area(i);
    if (area != nullptr && area->updateFlag()) return i + 1;
  }
  return count + 1;
}

int CommandManager::getNextValidAreaCounter() const {
  const int count = updateFile_.areaCount();
  // areaNumber_ counts from 1, so as an index it already points at the area after the current one:
  // 2 starts at the third.
  for (int i = std::max(areaNumber_, 0); i < count; ++i) {
    const UFAreaData* area = updateFile_.area(i);
    if (area != nullptr && area->updateFlag()) return i + 1;
  }
  return count + 1;
}

bool CommandManager::calcAreaCheckSum(int index, uint8_t& checksum) const {
  const UFAreaData* area = updateFile_.area(index);
  if (area == nullptr || area->sectorCount() <= 0) return false;
  uint8_t sum = 0;
  for (int s = 0; s < area->sectorCount(); ++s) {
    if (const UFSector* sector = area->sector(s)) sum = byteSum(sector->data(), sum);
  }
  // The negated sum makes data and checksum add up to 0 modulo 256: a sum of 0xF0 gives 0x10.
  checksum = uint8_t(-sum);
  return true;
}

bool CommandManager::calcSectorCheckSum(int areaIndex, int sectorIndex, uint8_t& checksum) const {
  const UFAreaData* area = updateFile_.area(areaIndex);
  const UFSector* sector = area != nullptr ? area->sector(sectorIndex) : nullptr;
  if (sector == nullptr) return false;
  checksum = uint8_t(-byteSum(sector->data(), 0));
  return true;
}

// The first sector with the number wins; index is left alone when none matches.
bool CommandManager::getSectorIndexToSectorNo(int areaIndex, int sectorNumber, int& index) const {
  const UFAreaData* area = updateFile_.area(areaIndex);
  if (area == nullptr) return false;
  for (int s = 0; s < area->sectorCount(); ++s) {
    const UFSector* sector = area->sector(s);
    if (sector != nullptr && sector->number() == sectorNumber) {
      index = s;
      return true;
    }
  }
  return false;
}
