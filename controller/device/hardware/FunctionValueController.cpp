/*
 * Creates one value per function index during initialize and later stores a command's reported
 * result in it. Creation and lookup meet in the tag, so both have to build it from the same parts.
 * Before initialize, a result finds no value and is turned down.
 */
#include "FunctionValueController.h"

FunctionValueController::FunctionValueController(Hardware* hardware)
    : ValueControllerBase(hardware, eVALUE_TYPE_STATUS) {}

bool FunctionValueController::initialize() {
  return allocateValues();
}

bool FunctionValueController::terminate() {
  return true;
}

bool FunctionValueController::allocateValues() {
  if (hardware_ == nullptr) return false;
  for (int function = 0; function < FUNCTION_INDEX_MAX; ++function) {
    const auto key = static_cast<unsigned short>(function);
    // Nothing reads the entries' names; the function's key says what it is.
    addTagged(allocateValue(key, 0, 0), key, 0, 0, g_functionKeys[size_t(function)]);
  }
  return true;
}

Velmor::IValue* FunctionValueController::allocateValue(unsigned short function, unsigned short,
                                                       unsigned short) {
  if (function >= FUNCTION_INDEX_MAX) return nullptr;
  MyValue* value = newValue();
  value->setMinValue(0);
  value->setMaxValue(1);
  connectValue(value);
  return value;
}

// An index without a value changes nothing and gives false.
bool FunctionValueController::notifyConfigCommand(unsigned short function, int value) {
  Velmor::IValue* found = getIValue(eFUNCTION_INDEX(function), 0);
  if (found == nullptr) return false;
  found->setValue2(value, true);
  return true;
}

Velmor::IValue* FunctionValueController::getIValue(eFUNCTION_INDEX index, int sub) {
  return getIValueByTag(createTagByStatusIdx(index, sub));
}

// Function 2 with sub 0 gives (4, 2, 0, 0), which a status item can carry too, so this tag is only
// unambiguous inside this controller.
int32_t FunctionValueController::createTagByStatusIdx(eFUNCTION_INDEX index, int sub) {
  return TagContainer::_createTag(eVALUE_TYPE_STATUS, static_cast<unsigned short>(index),
                                  static_cast<unsigned short>(sub), 0);
}
