#include "PrmValueController.h"

PrmValueController::PrmValueController(Hardware* hardware) : hardware_(hardware) {}

PrmValueController::~PrmValueController() {
  if (ids_) ids_->clear();
}

bool PrmValueController::initialize() {
  ids_ = std::make_unique<PrmIdContainer>(hardware_);
  if (!ids_->initialize()) return false;
  stringHandler_ = std::make_unique<PrmStringHandler>(this);
  return true;
}

bool PrmValueController::getPrmIdChByTag(unsigned short& id, unsigned short& channel, int32_t tag) {
  unsigned short index = 0;
  unsigned short bus = 0;
  unsigned short keyChannel = 0;
  unsigned short base = 0;
  if (!ids_ || !tags_.getKeyByTag(index, bus, keyChannel, tag) ||
      !ids_->getBase(base, ePRM_INDEX(index)))
    return false;
  id = static_cast<unsigned short>(base + bus);
  channel = keyChannel;
  return true;
}

int32_t PrmValueController::createTagByPrmIdx(ePRM_INDEX index, unsigned short bus,
                                              unsigned short channel) {
  return TagContainer::_createTag(1, static_cast<unsigned short>(index), bus, channel);
}
