#pragma once
// The parameter values of one device: one per valid channel of every bus of
// every parameter key the model knows, tagged (1, parameter index, bus,
// channel) and standing for the device parameter (first id of the key + bus,
// channel). A notifying change of a value is written to the device and read
// back; a device notification sets the value, unless it is the echo of the
// controller's own write.

#include <DeviceKeys.h>
#include <PrmIdContainer.h>
#include <PrmStringHandler.h>

#include <memory>
#include <string>
#include <vector>

#include "ValueControllerBase.h"

class Instance;

class PrmValueController : public ValueControllerBase {
  Q_OBJECT

 public:
  explicit PrmValueController(Hardware* hardware);

  // Loads the parameter ids and makes the values; false when no key resolves
  // or there is no device instance.
  bool initialize() override;
  // Detaches the text conversion from every value; the values stay.
  bool terminate() override;
  bool notifyValueUpdated(Velmor::IValue* parameter, SINT32 tag) override;

  virtual bool notifyPrmUpdated(unsigned short id, unsigned short channel, int value,
                                std::string text);
  // Limits and default, without signal; the flag and the text are not used.
  virtual bool notifyPrmPropertyUpdated(unsigned short id, unsigned short channel, int minimum,
                                        int maximum, int defaultValue, bool flag, std::string text);
  virtual Velmor::IValue* getIValue(ePRM_INDEX index, int channel);
  virtual Velmor::IValue* getIValue(ePRM_INDEX index, int bus, int channel);

  // Null before initialize.
  PrmStringHandler* stringHandler() const { return stringHandler_.get(); }

  // False when the tag is not in the tag container or its key is unresolved.
  bool getPrmIdChByTag(unsigned short& id, unsigned short& channel, int32_t tag);
  bool getPrmIdxByTag(unsigned short& index, unsigned short& bus, unsigned short& channel,
                      int32_t tag);
  // The bus is not checked against the key's id count.
  bool getPrmIdChByPrmIdx(unsigned short& id, unsigned short& channel, ePRM_INDEX index, int bus,
                          int keyChannel);
  int getPrmBusCount(ePRM_INDEX index);
  int getPrmChCount(ePRM_INDEX index, int bus);
  // 0 when no key covers the id.
  int32_t createTagByPrmIdCh(unsigned short id, unsigned short channel);
  static int32_t createTagByPrmIdx(ePRM_INDEX index, unsigned short bus, unsigned short channel);
  // Lock: false when already locked; unlock: false when not locked.
  bool setValueLock(int32_t tag, bool lock);
  bool isValueLocked(int32_t tag) const;
  // Appends the display text of every value of the parameter's first id;
  // true when the list is not empty.
  bool getPrmDispStrList(std::vector<std::string>& list, ePRM_INDEX index);
  static bool _getString(Velmor::IValue* value, std::string& text);
  static bool _setString(Velmor::IValue* value, const std::string& text, bool notify);

 protected:
  bool allocateValues() override;
  virtual Velmor::IValue* allocateValue(unsigned short id, unsigned short channel);

 private:
  bool writeNumber(Instance& instance, Velmor::IValue* value, unsigned short id,
                   unsigned short channel);
  bool writeText(Instance& instance, Velmor::IValue* value, unsigned short id,
                 unsigned short channel);

  std::unique_ptr<PrmIdContainer> ids_;
  std::unique_ptr<PrmStringHandler> stringHandler_;
  std::vector<int32_t> lockedTags_;
};
