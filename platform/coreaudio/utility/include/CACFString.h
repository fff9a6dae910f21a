#pragma once
// A holder of one CFString (see CACFObject).

#include <CACFObject.h>

class CACFString : public CACFObject<CFStringRef> {
 public:
  using CACFObject::CACFObject;
  CFStringRef GetCFString() const { return GetCFObject(); }
};
