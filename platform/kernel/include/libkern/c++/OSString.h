/*
 * A reference-counted string object that keeps its text in a std::string. The pointer from
 * getCStringNoCopy points into the object and ends with it, and getLength counts bytes.
 */
#pragma once

#include <libkern/c++/OSObject.h>

#include <string>

class OSString : public OSObject {
  OSDeclareDefaultStructors(OSString)

 public:
  static OSString* withCString(const char* text);
  static OSString* withString(const OSString* other);

  const char* getCStringNoCopy() const { return text_.c_str(); }
  unsigned int getLength() const { return static_cast<unsigned int>(text_.size()); }
  bool isEqualTo(const char* text) const;
  bool isEqualTo(const OSObject* other) const override;

 private:
  std::string text_;
};

// Keys of dictionaries and registry properties.
using OSSymbol = OSString;
