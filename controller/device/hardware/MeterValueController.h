#pragma once
// The meter values of one device: a level and a peak value for each channel
// of each meter key the model knows, tagged (2, meter index, channel, peak)
// and held in the order of their positions in the device's meter data, so
// that the i-th number of a meter report belongs to the i-th value.

#include <DeviceKeys.h>
#include <MeterIdContainer.h>

#include <memory>
#include <vector>

#include "ValueControllerBase.h"

class MeterValueController : public ValueControllerBase {
  Q_OBJECT

 public:
  explicit MeterValueController(Hardware* hardware);

  // Loads the meter ids and makes the values; false without the facade, the
  // meter range specification or any meter key.
  bool initialize() override;
  bool terminate() override;

  // Levels become segment numbers of a 53-segment meter; true when a value was set.
  virtual bool notifyMeterLvlUpdated(unsigned int* levels, unsigned int count);
  // Tenths of a decibel, the low 16 bits taken as signed; always false.
  virtual bool notifyMeterDbUpdated(unsigned int* values, unsigned int count);

  Velmor::IValue* getIValue(eMETER_INDEX index, int channel, bool peak);
  // The value at that container index, cached.
  Velmor::IValue* getValueByIndex(int index);
  int getMeterChCount(eMETER_INDEX index);
  int getMeterTypeCount(eMETER_INDEX index, int channel);
  bool getMeterIdByMeterIdx(unsigned short& position, eMETER_INDEX index, int channel, bool peak);
  bool getMeterIdByTag(unsigned short& position, int32_t tag);
  static int32_t createTagByMeterIdx(eMETER_INDEX index, int channel, bool peak);

 protected:
  bool allocateValues() override;
  virtual Velmor::IValue* allocateValue(short minimum, short maximum);

 private:
  std::unique_ptr<MeterIdContainer> ids_;
  // Grows to the highest index asked for; the values never change after initialize.
  std::vector<Velmor::IValue*> indexCache_;
};
