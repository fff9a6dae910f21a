#pragma once
// A value that accepts a text conversion. The conversion is not owned: its
// owner sets every value's conversion to null before destroying it.

#include "IValueStringRepresentation.h"

namespace Velmor {

class IStringRepresentationTarget {
 public:
  virtual void setStringRepresentation(IValueStringRepresentation* representation) = 0;
  virtual IValueStringRepresentation* getStringRepresentation() = 0;

 protected:
  ~IStringRepresentationTarget() = default;
};

}  // namespace Velmor
