/*
 * Makes the status values and sets them from device notifications. One function, item, decides how
 * many values a status index has and how large they may get, partly from the model's numeric
 * specifications; allocation asks it for both. The notification overloads differ in what they
 * carry, namely bytes, one number, a text or nothing, and they all find their target through the
 * tag of index and sub-index. Values must have been allocated before a notification can have an
 * effect.
 */
#include "StatusValueController.h"

#include <algorithm>
#include <cstdint>

#include "Hardware.h"

namespace {

// Numeric specification indexes the items are sized by.
constexpr int kSamplingRates = 13;
constexpr int kInputPorts = 14;
constexpr int kPlaybackPorts = 15;
constexpr int kOutputPorts = 16;
constexpr int kMixBuses = 18;

constexpr int kRateScale = 100000;
constexpr int kHdmiBytes = 10;
constexpr int kTypeMaximum = 127;

}  // namespace

StatusValueController::StatusValueController(Hardware* hardware)
    : ValueControllerBase(hardware, eVALUE_TYPE_STATUS) {}

bool StatusValueController::initialize() {
  return allocateValues();
}

bool StatusValueController::terminate() {
  return true;
}

// Falls back to 1 when the model lacks the specification, so an item sized by it still gets one
// value and a maximum used from it is still 1.
int StatusValueController::firstSpec(int numSpec) {
  unsigned short value = 0;
  return hardware_->getNumSpec(value, eNUMSPEC_INDEX(numSpec), 0) ? value : 1;
}

StatusValueController::Item StatusValueController::item(int index) {
  // The order follows the status indexes: 7 to 10 and 11 to 14 both run through this table. Index
  // 12 takes entry 1, the playback ports.
  static constexpr int kPortSpecs[] = {kInputPorts, kPlaybackPorts, kMixBuses, kOutputPorts};
  switch (index) {
    case 3: {
      const int rates = hardware_->countNumSpec(eNUMSPEC_INDEX(kSamplingRates));
      unsigned short last = 0;
      // Testing rates first keeps an empty list from being asked for entry -1.
      const bool found =
          rates > 0 && hardware_->getNumSpec(last, eNUMSPEC_INDEX(kSamplingRates), rates - 1);
      // A value's maximum is an int: a rate past it stops there.
      const int64_t scaled = int64_t(last) * kRateScale;
      // The product is formed in 64 bits because 65535 * 100000 is 6553500000. The cap takes
      // effect from 21475 upwards; 21474 still gives 2147400000.
      return {1, found ? int(std::min<int64_t>(scaled, INT32_MAX)) : 1};
    }
    case 4:
      return {1, firstSpec(kInputPorts)};
    case 5:
      return {1, firstSpec(kPlaybackPorts)};
    case 7:
    case 8:
    case 9:
    case 10:
      return {firstSpec(kPortSpecs[index - 7]), 1};
    case 11:
    case 12:
    case 13:
    case 14:
      return {firstSpec(kPortSpecs[index - 11]), kTypeMaximum};
    case 15:
      return {kHdmiBytes, 1};
    case 16:
      return {1, kTypeMaximum};
    default:
      return {1, 1};
  }
}

// The null test belongs here because item uses hardware_ unchecked. g_statusKeys is read with the
// same index and needs an entry for each one below STATUS_INDEX_MAX.
bool StatusValueController::allocateValues() {
  if (hardware_ == nullptr) return false;
  for (int index = 0; index < STATUS_INDEX_MAX; ++index) {
    const Item sized = item(index);
    for (int sub = 0; sub < sized.count; ++sub) {
      const auto key = static_cast<unsigned short>(index);
      const auto subKey = static_cast<unsigned short>(sub);
      addTagged(allocateValue(key, subKey, 0), key, subKey, 0, g_statusKeys[size_t(index)]);
    }
  }
  return true;
}

// Only the index matters, since all sub-items of a status share one maximum. No current number is
// loaded; it comes with the first notification.
Velmor::IValue* StatusValueController::allocateValue(unsigned short index, unsigned short,
                                                     unsigned short) {
  MyValue* value = newValue();
  value->setMinValue(0);
  value->setMaxValue(item(index).maximum);
  connectValue(value);
  return value;
}

// Byte j goes to sub-item j, and bytes without a value are skipped: four bytes for an item of one
// value set just the first.
bool StatusValueController::notifyStatusUpdated(unsigned short index, unsigned char* bytes,
                                                unsigned int size) {
  if (bytes == nullptr) return false;
  bool found = false;
  for (unsigned int j = 0; j < size; ++j) {
    Velmor::IValue* value = getIValue(eSTATUS_INDEX(index), int(j));
    if (value == nullptr) continue;
    value->setValue2(bytes[j], true);
    found = true;
  }
  return found;
}

bool StatusValueController::notifyStatusUpdated(unsigned short index, unsigned short sub,
                                                int value) {
  Velmor::IValue* found = getIValue(eSTATUS_INDEX(index), sub);
  if (found == nullptr) return false;
  found->setValue2(value, true);
  return true;
}

bool StatusValueController::notifyStatusUpdated(unsigned short index, std::string text) {
  Velmor::IValue* found = getIValue(eSTATUS_INDEX(index), 0);
  if (found == nullptr) return false;
  found->setString(text.c_str(), true);
  return true;
}

// A notification without data flips the value, so each one is seen as a change: 0 becomes 1, and
// anything else, such as 5, becomes 0.
bool StatusValueController::notifyStatusUpdated(unsigned short index) {
  Velmor::IValue* found = getIValue(eSTATUS_INDEX(index), 0);
  if (found == nullptr) return false;
  found->setValue2(found->getValue() == 0 ? 1 : 0, true);
  return true;
}

Velmor::IValue* StatusValueController::getIValue(eSTATUS_INDEX index, int sub) {
  return getIValueByTag(createTagByStatusIdx(index, sub));
}

bool StatusValueController::isStrPrm(eSTATUS_INDEX index) {
  return index == 1;
}

// The last part of the tag is fixed at 0, matching the tags made in allocateValues; any other
// number here would find no value.
int32_t StatusValueController::createTagByStatusIdx(eSTATUS_INDEX index, int sub) {
  return TagContainer::_createTag(eVALUE_TYPE_STATUS, static_cast<unsigned short>(index),
                                  static_cast<unsigned short>(sub), 0);
}
