#pragma once
// A holder of one CFDictionary (see CACFObject).

#include <CACFObject.h>

class CACFDictionary : public CACFObject<CFDictionaryRef> {
 public:
  using CACFObject::CACFObject;
  CFDictionaryRef GetCFDictionary() const { return GetCFObject(); }
};
