/*
 * Keeps the text as a std::string in text_, which the factories and initWithUTF8String fill.
 */
#pragma once
// An immutable text, held as UTF-8.

#include <Foundation/NSObject.h>

#include <string>

class NSString final : public NSObject {
 public:
  // Autoreleased.
  static NSString* stringWithUTF8String(const char* text);
  static NSString* stringWithCharacters(const unichar* characters, NSUInteger length);

  NSString* initWithUTF8String(const char* text);

  // Points into text_, so it lasts no longer than this object.
  const char* UTF8String() const { return text_.c_str(); }
  BOOL isEqualToString(const NSString* other) const;

 private:
  std::string text_;
};
