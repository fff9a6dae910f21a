/*
 * Keeps parameter values and the device's parameters in step in both directions. At start each
 * valid channel gets a value loaded with the device's range, current number and default. A change
 * made on a value goes through notifyValueUpdated to a write and a read-back, while a device
 * notification goes through notifyPrmUpdated into the value. The two paths share the list of
 * locked tags, which stops a write from returning as a fresh notification. Tags and device ids are
 * translated into each other through the id container, which has to be loaded first.
 */
#include "PrmValueController.h"

#include <IStringRepresentationTarget.h>

#include <algorithm>
#include <cstdint>

#include "Hardware.h"

PrmValueController::PrmValueController(Hardware* hardware)
    : ValueControllerBase(hardware, eVALUE_TYPE_PRM) {}

// The string handler has to exist before allocateValues runs, because allocateValue hands its raw
// pointer to the values.
bool PrmValueController::initialize() {
  ids_ = std::make_unique<PrmIdContainer>(hardware_);
  if (!ids_->initialize()) return false;
  stringHandler_ = std::make_unique<PrmStringHandler>(this);
  return allocateValues();
}

// The values outlive the string handler, so their pointers to it are cleared before it is
// destroyed; in the other order they would be left dangling. Without a handler there is nothing to
// detach, which makes a second call harmless.
bool PrmValueController::terminate() {
  if (stringHandler_) {
    for (int i = 0; i < values_->countValues(); ++i) {
      auto* target =
          dynamic_cast<Velmor::IStringRepresentationTarget*>(values_->getValueByIndex(i));
      if (target != nullptr) target->setStringRepresentation(nullptr);
    }
    stringHandler_.reset();
  }
  if (ids_) {
    ids_->clear();
    ids_.reset();
  }
  return true;
}

bool PrmValueController::allocateValues() {
  Instance* instance = hardware_ ? hardware_->instance() : nullptr;
  if (instance == nullptr) return false;
  for (int i = 0; i < PRM_INDEX_MAX; ++i) {
    const auto index = ePRM_INDEX(i);
    unsigned short base = 0;
    unsigned short buses = 0;
    if (!ids_->getBase(base, index) || !ids_->getCount(buses, index)) continue;
    for (unsigned short bus = 0; bus < buses; ++bus) {
      unsigned short channels = 0;
      if (!ids_->getValue(channels, index, bus)) continue;
      // The buses of a key have consecutive ids: base 100 and bus 2 give id 102.
      const auto id = static_cast<unsigned short>(base + bus);
      std::string name;
      // The name is read once per bus, for channel 0, and shared by the channels of that bus. A
      // failed read clears whatever was left in it, and the values are still added.
      if (!instance->getPrmNameStr(id, 0, name)) name.clear();
      for (unsigned short channel = 0; channel < channels; ++channel) {
        // An invalid channel is passed over without renumbering the rest: if channel 1 is invalid,
        // channel 2 keeps tag channel 2.
        if (!instance->isPrmValid(id, channel)) continue;
        addTagged(allocateValue(id, channel), static_cast<unsigned short>(i), bus, channel,
                  name.c_str());
      }
    }
  }
  return true;
}

// When the device gives no range, the value comes back without limits, text conversion or
// connectValue. Null is returned only when there is no instance or its mem() is null.
Velmor::IValue* PrmValueController::allocateValue(unsigned short id, unsigned short channel) {
  Instance* instance = hardware_ ? hardware_->instance() : nullptr;
  if (instance == nullptr || instance->mem() == nullptr) return nullptr;
  MyValue* value = newValue();
  int minimum = 0;
  int maximum = 0;
  if (instance->getPrmMinMax(id, channel, &minimum, &maximum)) {
    value->setStringRepresentation(stringHandler_.get());
    value->setMinValue(minimum);
    value->setMaxValue(maximum);
    int current = 0;
    // The first number is set without notifying, since it came from the device and must not be
    // written back to it.
    if (instance->getPrm(id, channel, &current)) value->setValue2(current, false);
    int defaultValue = 0;
    if (instance->getPrmDef(id, channel, &defaultValue)) value->setDefault(defaultValue);
    connectValue(value);
  }
  // Runs for parameters without a range too, as it stands outside the block above.
  instance->startPrmCallback(id, channel);
  return value;
}

bool PrmValueController::notifyValueUpdated(Velmor::IValue* parameter, SINT32 tag) {
  Instance* instance = hardware_ ? hardware_->instance() : nullptr;
  if (parameter == nullptr || instance == nullptr) return false;
  // The lock spans both the write and the read-back, because the device may report the change from
  // inside setPrm. Keep a single way out below: an early return would leave the tag locked, and
  // notifyPrmUpdated would then drop every later report for it.
  setValueLock(tag, true);
  bool result = false;
  unsigned short id = 0;
  unsigned short channel = 0;
  if (getPrmIdChByTag(id, channel, tag)) {
    // A parameter that is neither a number nor a string is not written, and the result stays
    // false.
    if (instance->isNumPrm(id)) {
      result = writeNumber(*instance, parameter, id, channel);
    } else if (instance->isStringPrm(id)) {
      result = writeText(*instance, parameter, id, channel);
    }
  }
  setValueLock(tag, false);
  return result;
}

// Reads first and writes only on a difference, so false can mean that nothing had to change as
// well as that a call failed. If 130 is wanted and the device keeps 127, the second read finds 127
// and the value is corrected to it with a notification. Should that notification lead back here,
// both sides agree and no further write follows.
bool PrmValueController::writeNumber(Instance& instance, Velmor::IValue* value, unsigned short id,
                                     unsigned short channel) {
  int stored = 0;
  if (!instance.getPrm(id, channel, &stored)) return false;
  const int wanted = value->getValue();
  if (wanted == stored) return false;
  const bool ok = instance.setPrm(id, channel, wanted);
  // The plug-in clamps: the value shows what it kept.
  if (instance.getPrm(id, channel, &stored) && stored != wanted) value->setValue2(stored, true);
  if (!ok) value->setError();
  return ok;
}

// Takes the same steps as writeNumber for text. wanted is a copy, so the comparison after the
// write still uses the text that was asked for.
bool PrmValueController::writeText(Instance& instance, Velmor::IValue* value, unsigned short id,
                                   unsigned short channel) {
  std::string stored;
  if (!instance.getStr(id, channel, stored)) return false;
  const std::string wanted = value->getString();
  if (wanted == stored) return false;
  const bool ok = instance.setStr(id, channel, wanted);
  if (instance.getStr(id, channel, stored) && stored != wanted) {
    value->setString(stored.c_str(), true);
  }
  if (!ok) value->setError();
  return ok;
}

bool PrmValueController::notifyPrmUpdated(unsigned short id, unsigned short channel, int value,
                                          std::string text) {
  const int32_t tag = createTagByPrmIdCh(id, channel);
  // The echo of our own write, delivered from inside setPrm.
  if (isValueLocked(tag)) return false;
  Velmor::IValue* found = getIValueByTag(tag);
  Instance* instance = hardware_ ? hardware_->instance() : nullptr;
  if (found == nullptr || instance == nullptr) return false;
  if (instance->isNumPrm(id)) {
    // An unchanged number is normally dropped, but isNeedUpdate can force it through so that
    // listeners are notified again.
    if (found->getValue() == value && !instance->isNeedUpdate(id, channel)) return false;
    found->setValue2(value, true);
    return true;
  }
  if (instance->isStringPrm(id)) {
    // Texts are compared by content, and an equal one raises no notification.
    if (text == found->getString()) return false;
    found->setString(text.c_str(), true);
    return true;
  }
  return false;
}

bool PrmValueController::notifyPrmPropertyUpdated(unsigned short id, unsigned short channel,
                                                  int minimum, int maximum, int defaultValue, bool,
                                                  std::string) {
  Velmor::IValue* found = getIValueByTag(createTagByPrmIdCh(id, channel));
  if (found == nullptr) return false;
  found->setMinValue(minimum);
  found->setMaxValue(maximum);
  found->setDefault(defaultValue);
  return true;
}

Velmor::IValue* PrmValueController::getIValue(ePRM_INDEX index, int channel) {
  return getIValue(index, 0, channel);
}

Velmor::IValue* PrmValueController::getIValue(ePRM_INDEX index, int bus, int channel) {
  return getIValueByTag(createTagByPrmIdx(index, static_cast<unsigned short>(bus),
                                          static_cast<unsigned short>(channel)));
}

// Resolves in two steps: the tag container gives back the key, then the id container gives the
// key's first id, to which the bus is added. A tag made for bus 1 of a key based at 100 yields id
// 101.
bool PrmValueController::getPrmIdChByTag(unsigned short& id, unsigned short& channel, int32_t tag) {
  unsigned short index = 0;
  unsigned short bus = 0;
  unsigned short keyChannel = 0;
  if (!tags_->getKeyByTag(index, bus, keyChannel, tag)) return false;
  return getPrmIdChByPrmIdx(id, channel, ePRM_INDEX(index), bus, keyChannel);
}

bool PrmValueController::getPrmIdxByTag(unsigned short& index, unsigned short& bus,
                                        unsigned short& channel, int32_t tag) {
  return tags_->getKeyByTag(index, bus, channel, tag);
}

// Only the bus is folded into the id; the channel is the same on both sides.
bool PrmValueController::getPrmIdChByPrmIdx(unsigned short& id, unsigned short& channel,
                                            ePRM_INDEX index, int bus, int keyChannel) {
  unsigned short base = 0;
  if (!ids_ || !ids_->getBase(base, index)) return false;
  id = static_cast<unsigned short>(base + bus);
  channel = static_cast<unsigned short>(keyChannel);
  return true;
}

int PrmValueController::getPrmBusCount(ePRM_INDEX index) {
  unsigned short count = 0;
  return ids_ && ids_->getCount(count, index) ? count : 0;
}

int PrmValueController::getPrmChCount(ePRM_INDEX index, int bus) {
  unsigned short base = 0;
  unsigned short channels = 0;
  if (!ids_ || !ids_->getBase(base, index) || !ids_->getValue(channels, index, bus)) return 0;
  return channels;
}

// The way back from getPrmIdChByPrmIdx: finds the key and bus that an id belongs to and builds the
// tag from them, so device notifications can find their value.
int32_t PrmValueController::createTagByPrmIdCh(unsigned short id, unsigned short channel) {
  ePRM_INDEX index{};
  unsigned short bus = 0;
  unsigned short keyChannel = 0;
  if (!ids_ || !ids_->getPrmIdxByPrmIdCh(index, bus, keyChannel, id, channel)) return 0;
  return createTagByPrmIdx(index, bus, keyChannel);
}

int32_t PrmValueController::createTagByPrmIdx(ePRM_INDEX index, unsigned short bus,
                                              unsigned short channel) {
  return TagContainer::_createTag(eVALUE_TYPE_PRM, static_cast<unsigned short>(index), bus,
                                  channel);
}

// A tag is in the list at most once and locks are not counted: after two lock calls, a single
// unlock frees it.
bool PrmValueController::setValueLock(int32_t tag, bool lock) {
  const auto found = std::find(lockedTags_.begin(), lockedTags_.end(), tag);
  if (lock) {
    if (found != lockedTags_.end()) return false;
    lockedTags_.push_back(tag);
    return true;
  }
  if (found == lockedTags_.end()) return false;
  lockedTags_.erase(found);
  return true;
}

bool PrmValueController::isValueLocked(int32_t tag) const {
  return std::find(lockedTags_.begin(), lockedTags_.end(), tag) != lockedTags_.end();
}

bool PrmValueController::getPrmDispStrList(std::vector<std::string>& list, ePRM_INDEX index) {
  Instance* instance = hardware_ ? hardware_->instance() : nullptr;
  unsigned short base = 0;
  if (instance == nullptr || !ids_ || !ids_->getBase(base, index)) return false;
  int minimum = 0;
  int maximum = 0;
  if (!instance->isPrmValid(base, 0) || !instance->getPrmMinMax(base, 0, &minimum, &maximum) ||
      minimum > maximum)
    return false;
  // The counter is 64 bits wide because with a maximum of INT32_MAX an int would overflow on the
  // last step instead of ending the loop.
  for (int64_t value = minimum; value <= maximum; ++value) {
    std::string text;
    // Numbers without a display text leave no gap: for a range of 0 to 2 where 1 has no text, the
    // text of 2 lands at position 1. A list position is therefore not always the value minus the
    // minimum.
    if (instance->getPrmDispStr(base, 0, int(value), text)) list.push_back(text);
  }
  return !list.empty();
}

// Answers true for a null value as well and then leaves text as it was.
bool PrmValueController::_getString(Velmor::IValue* value, std::string& text) {
  if (value != nullptr) text = value->getString();
  return true;
}

bool PrmValueController::_setString(Velmor::IValue* value, const std::string& text, bool notify) {
  if (value != nullptr) value->setString(text.c_str(), notify);
  return true;
}
