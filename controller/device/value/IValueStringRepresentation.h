#pragma once
// A text conversion for values: the display text of a value and back.

#include "IValue.h"

namespace Velmor {

class IValueStringRepresentation {
 public:
  // Writes a terminated text of at most size bytes; false leaves the buffer as it was.
  virtual bool toString(IValue* value, char* buffer, int size) = 0;
  // Sets the value from the text (with notification); false when the text is refused.
  virtual bool fromString(IValue* value, const char* text) = 0;
  virtual ~IValueStringRepresentation() = default;
};

}  // namespace Velmor
