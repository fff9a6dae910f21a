#pragma once
// The application's own status items of one device (g_statusKeys), tagged
// (4, status index, sub-index, 0): audio and port state, the firmware version
// text, the HDMI information bytes, the model id. Their counts and maxima
// come from the model's specifications; the facade's notifications set them.

#include <DeviceKeys.h>

#include <string>

#include "ValueControllerBase.h"

class StatusValueController : public ValueControllerBase {
  Q_OBJECT

 public:
  explicit StatusValueController(Hardware* hardware);

  // False only without the facade.
  bool initialize() override;
  bool terminate() override;

  // Byte j to sub-index j; false when no value was found.
  virtual bool notifyStatusUpdated(unsigned short index, unsigned char* bytes, unsigned int size);
  virtual bool notifyStatusUpdated(unsigned short index, unsigned short sub, int value);
  virtual bool notifyStatusUpdated(unsigned short index, std::string text);
  // Toggles sub-index 0 between 0 and 1.
  virtual bool notifyStatusUpdated(unsigned short index);
  virtual Velmor::IValue* getIValue(eSTATUS_INDEX index, int sub);
  virtual bool isStrPrm(eSTATUS_INDEX index);

  static int32_t createTagByStatusIdx(eSTATUS_INDEX index, int sub);

 protected:
  bool allocateValues() override;
  virtual Velmor::IValue* allocateValue(unsigned short index, unsigned short sub, unsigned short);

 private:
  struct Item {
    int count;
    int maximum;
  };
  Item item(int index);
  // The first value of a numeric specification, or 1 without one.
  int firstSpec(int numSpec);
};
