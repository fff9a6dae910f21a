#pragma once
// One value per function command of one device (g_functionKeys: save,
// discard, factory reset), tagged (4, function, 0, 0) like the first status
// items and so found only through this controller; set when the device
// reports the command's result.

#include <DeviceKeys.h>

#include "ValueControllerBase.h"

class FunctionValueController : public ValueControllerBase {
  Q_OBJECT

 public:
  explicit FunctionValueController(Hardware* hardware);

  // False only without the facade.
  bool initialize() override;
  bool terminate() override;

  // True when the function has a value.
  virtual bool notifyConfigCommand(unsigned short function, int value);
  virtual Velmor::IValue* getIValue(eFUNCTION_INDEX index, int sub);

  static int32_t createTagByStatusIdx(eFUNCTION_INDEX index, int sub);

 protected:
  bool allocateValues() override;
  // Null for a function index of 3 or more.
  virtual Velmor::IValue* allocateValue(unsigned short function, unsigned short sub,
                                        unsigned short);
};
