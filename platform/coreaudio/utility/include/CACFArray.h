#pragma once
// A holder of one CFArray (see CACFObject).

#include <CACFObject.h>

class CACFArray : public CACFObject<CFArrayRef> {
 public:
  using CACFObject::CACFObject;
  CFArrayRef GetCFArray() const { return GetCFObject(); }
};
