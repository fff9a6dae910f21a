#pragma once
// The parameter side of one device: the parameter keys resolved for it, the
// tags of its parameter values (type 1: parameter index, bus, channel) and the
// text conversion its values share. A value of tag (1, index, bus, channel)
// stands for the device parameter (first id of the key + bus, channel).

#include <cstdint>
#include <memory>

#include "../keys/DeviceKeys.h"
#include "../keys/PrmIdContainer.h"
#include "../keys/PrmStringHandler.h"
#include "../keys/TagContainer.h"

class Hardware;

class PrmValueController {
 public:
  explicit PrmValueController(Hardware* hardware);
  PrmValueController(const PrmValueController&) = delete;
  PrmValueController& operator=(const PrmValueController&) = delete;
  virtual ~PrmValueController();

  // Loads the parameter ids and makes the text conversion; false when no key resolves.
  virtual bool initialize();

  Hardware* hardware() const { return hardware_; }
  TagContainer& tags() { return tags_; }
  // Null before initialize.
  PrmStringHandler* stringHandler() const { return stringHandler_.get(); }

  // False when the tag is not in the tag container or its key is unresolved.
  bool getPrmIdChByTag(unsigned short& id, unsigned short& channel, int32_t tag);
  static int32_t createTagByPrmIdx(ePRM_INDEX index, unsigned short bus, unsigned short channel);

 private:
  Hardware* hardware_;
  TagContainer tags_{1};
  std::unique_ptr<PrmIdContainer> ids_;
  std::unique_ptr<PrmStringHandler> stringHandler_;
};
