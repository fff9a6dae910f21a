#pragma once
// The text conversion of parameter values: a value's tag names the device
// parameter, whose display text and parsing the model plug-in provides.

#include "../value/IValueStringRepresentation.h"

class Hardware;
class IMemAPI;
class PrmValueController;

class PrmStringHandler : public Velmor::IValueStringRepresentation {
 public:
  // The controller is not owned.
  explicit PrmStringHandler(PrmValueController* controller) : controller_(controller) {}

  // The model's text of the value's number, cut to size bytes and terminated.
  bool toString(Velmor::IValue* value, char* buffer, int size) override;
  // The number of the text, set into the value with notification.
  bool fromString(Velmor::IValue* value, const char* text) override;

 private:
  bool parameterOf(Velmor::IValue* value, IMemAPI*& mem, unsigned short& id,
                   unsigned short& channel);

  PrmValueController* controller_;
};

// The facade's IMemAPI and whether there is one; false for a null facade.
bool ___getMemAPIFromHardware(IMemAPI*& mem, Hardware* hardware);
