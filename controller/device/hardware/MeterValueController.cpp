/*
 * Creates the meter values in the order in which the device reports them, then feeds reports into
 * them by plain index. Allocation computes a position for each value from the loaded meter ids,
 * sorts by it and only then fills the container, so a report needs no tag lookup. Level reports
 * are turned into segment numbers on the way, while decibel reports are stored as signed numbers.
 * Callers that know a meter key instead of a position reach the same values through tags. The ids
 * must be loaded before the values are made.
 */
#include "MeterValueController.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "Hardware.h"
#include "MeterConverter.h"

namespace {

constexpr unsigned short kMeterSegments = 53;

// Keeps a new value with its sort keys until all positions are known; adding it to the container
// at once would fix its index in key order instead.
struct Placed {
  unsigned short position;
  int32_t tag;
  Velmor::IValue* value;
};

}  // namespace

MeterValueController::MeterValueController(Hardware* hardware)
    : ValueControllerBase(hardware, eVALUE_TYPE_METER) {}

// The null test also covers allocateValues, which uses hardware_ unchecked, and the ids come first
// because the channel and kind counts are read from them.
bool MeterValueController::initialize() {
  if (hardware_ == nullptr) return false;
  ids_ = std::make_unique<MeterIdContainer>(hardware_);
  if (!ids_->initialize()) return false;
  return allocateValues();
}

bool MeterValueController::terminate() {
  if (ids_) {
    ids_->clear();
    ids_.reset();
  }
  return true;
}

bool MeterValueController::allocateValues() {
  unsigned short low = 0;
  unsigned short high = 0;
  if (!hardware_->getNumSpec(low, eNUMSPEC_INDEX(34), 0) ||
      !hardware_->getNumSpec(high, eNUMSPEC_INDEX(34), 1))
    return false;
  // The limits arrive as unsigned numbers but are meant as signed ones here: 0xFFFF becomes -1.
  const auto minimum = static_cast<short>(low);
  const auto maximum = static_cast<short>(high);
  std::vector<Placed> placed;
  for (int m = 0; m < METER_INDEX_MAX; ++m) {
    const auto index = eMETER_INDEX(m);
    unsigned short base = 0;
    // A key without a base has no position in the meter data, so it gets no values.
    if (!ids_->getBase(base, index)) continue;
    const int channels = getMeterChCount(index);
    for (int c = 0; c < channels; ++c) {
      const int kinds = getMeterTypeCount(index, c);
      for (int k = 0; k < kinds; ++k) {
        Velmor::IValue* value = allocateValue(minimum, maximum);
        int32_t tag = 0;
        tags_->setTag(tag, static_cast<unsigned short>(m), static_cast<unsigned short>(c),
                      static_cast<unsigned short>(k));
        // Channels take two neighbouring positions, level then peak: base 10, channel 3, kind 1
        // gives 10 + 6 + 1 = 17. getMeterIdByMeterIdx repeats this formula, so the two must stay
        // in step.
        placed.push_back({static_cast<unsigned short>(base + 2 * c + (k & 1)), tag, value});
      }
    }
  }
  // std::sort does not keep the order of equal elements, so the tag decides between values that
  // share a position and the address comes last.
  std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    return std::tie(a.position, a.tag, a.value) < std::tie(b.position, b.tag, b.value);
  });
  for (const Placed& entry : placed) {
    // Sixteen bytes are enough: "meter_", at most five digits for an unsigned short and the
    // terminator make 12.
    char name[16];
    std::snprintf(name, sizeof name, "meter_%d", int(entry.position));
    values_->addValue(entry.value, entry.tag, name);
  }
  return true;
}

Velmor::IValue* MeterValueController::allocateValue(short minimum, short maximum) {
  MyValue* value = newValue();
  value->setMinValue(minimum);
  value->setMaxValue(maximum);
  value->setValue2(minimum, false);
  connectValue(value);
  return value;
}

// Numbers without a value are skipped rather than ending the loop, so a report longer than the
// container still updates the values it covers.
bool MeterValueController::notifyMeterLvlUpdated(unsigned int* levels, unsigned int count) {
  if (levels == nullptr) return false;
  bool set = false;
  for (unsigned int i = 0; i < count; ++i) {
    Velmor::IValue* value = getValueByIndex(int(i));
    unsigned short segment = 0;
    if (value == nullptr ||
        !MeterConverter::convertLevel2SegNum(kMeterSegments, levels[i], segment))
      continue;
    value->setValue2(segment, true);
    set = true;
  }
  return set;
}

bool MeterValueController::notifyMeterDbUpdated(unsigned int* values, unsigned int count) {
  if (values == nullptr) return false;
  for (unsigned int i = 0; i < count; ++i) {
    Velmor::IValue* value = getValueByIndex(int(i));
    // The number is kept in tenths and not turned into a segment: 0xFF38 is stored as -200, which
    // is -20.0 dB.
    if (value != nullptr) value->setValue2(int16_t(uint16_t(values[i] & 0xFFFF)), true);
  }
  return false;
}

Velmor::IValue* MeterValueController::getValueByIndex(int index) {
  if (index < 0) return nullptr;
  // Past the last value the container answers null, and so does the cache.
  if (size_t(index) >= indexCache_.size() && index < values_->countValues()) {
    const size_t from = indexCache_.size();
    indexCache_.resize(size_t(index) + 1);
    for (size_t i = from; i < indexCache_.size(); ++i) {
      indexCache_[i] = values_->getValueByIndex(int(i));
    }
  }
  return size_t(index) < indexCache_.size() ? indexCache_[size_t(index)] : nullptr;
}

Velmor::IValue* MeterValueController::getIValue(eMETER_INDEX index, int channel, bool peak) {
  return getIValueByTag(createTagByMeterIdx(index, channel, peak));
}

int MeterValueController::getMeterChCount(eMETER_INDEX index) {
  unsigned short count = 0;
  return ids_ && ids_->getCount(count, index) ? count : 0;
}

// The base is asked for first so that a key without positions reports no kinds, in line with the
// keys allocateValues skips.
int MeterValueController::getMeterTypeCount(eMETER_INDEX index, int channel) {
  unsigned short base = 0;
  unsigned short kinds = 0;
  if (!ids_ || !ids_->getBase(base, index) || !ids_->getValue(kinds, index, channel)) return 0;
  return kinds;
}

bool MeterValueController::getMeterIdByMeterIdx(unsigned short& position, eMETER_INDEX index,
                                                int channel, bool peak) {
  unsigned short base = 0;
  if (!ids_ || !ids_->getBase(base, index)) return false;
  position = static_cast<unsigned short>(base + 2 * channel + (peak ? 1 : 0));
  return true;
}

// Goes from tag to key to position. On a tag the container does not know, position keeps its old
// content.
bool MeterValueController::getMeterIdByTag(unsigned short& position, int32_t tag) {
  unsigned short index = 0;
  unsigned short channel = 0;
  unsigned short peak = 0;
  if (!tags_->getKeyByTag(index, channel, peak, tag)) return false;
  return getMeterIdByMeterIdx(position, eMETER_INDEX(index), channel, (peak & 1) != 0);
}

int32_t MeterValueController::createTagByMeterIdx(eMETER_INDEX index, int channel, bool peak) {
  return TagContainer::_createTag(eVALUE_TYPE_METER, static_cast<unsigned short>(index),
                                  static_cast<unsigned short>(channel), peak ? 1 : 0);
}
