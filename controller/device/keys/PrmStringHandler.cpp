/*
 * Converts parameter values to text and back through the model plug-in. Both directions begin with
 * parameterOf, which gets the IMemAPI and turns the value's tag into a parameter id and channel.
 * If a step fails they return false, with the caller's buffer or value left as it was.
 */
#include "PrmStringHandler.h"

#include <algorithm>
#include <cstring>

#include "../hardware/Hardware.h"
#include "../hardware/PrmValueController.h"

bool ___getMemAPIFromHardware(IMemAPI*& mem, Hardware* hardware) {
  if (hardware == nullptr) return false;
  mem = hardware->mem();
  return mem != nullptr;
}

bool PrmStringHandler::parameterOf(Velmor::IValue* value, IMemAPI*& mem, unsigned short& id,
                                   unsigned short& channel) {
  return controller_ && value && ___getMemAPIFromHardware(mem, controller_->hardware()) &&
         controller_->getPrmIdChByTag(id, channel, value->getTag());
}

bool PrmStringHandler::toString(Velmor::IValue* value, char* buffer, int size) {
  IMemAPI* mem = nullptr;
  unsigned short id = 0;
  unsigned short channel = 0;
  if (!parameterOf(value, mem, id, channel)) return false;
  char text[256] = {};
  if (buffer == nullptr || size <= 0 ||
      mem->GetStringFromValue(id, channel, value->getValue(), text, sizeof text) < 0)
    return false;
  // The plug-in's text is ours to terminate: it may have filled all 256 bytes.
  text[sizeof text - 1] = '\0';
  // One byte is kept for the terminator: with size 8 a text of 10 bytes is cut to 7, and size 1
  // gives an empty string. The test above has ruled out sizes below 1, which would wrap around
  // here.
  const size_t length = std::min(std::strlen(text), size_t(size) - 1);
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return true;
}

bool PrmStringHandler::fromString(Velmor::IValue* value, const char* text) {
  IMemAPI* mem = nullptr;
  unsigned short id = 0;
  unsigned short channel = 0;
  if (text == nullptr || !parameterOf(value, mem, id, channel)) return false;
  int32_t number = 0;
  if (mem->GetValueFromString(id, channel, text, &number) < 0) return false;
  value->setValue2(number, true);
  return true;
}
