/*
 * Builds strings from C text or UTF-16 units and compares them by their UTF-8 bytes; null C text
 * gives an empty string.
 */
#include <CoreFoundation/CoreFoundation.h>
#include <Foundation/NSString.h>

NSString* NSString::stringWithUTF8String(const char* text) {
  return static_cast<NSString*>((new NSString)->initWithUTF8String(text)->autorelease());
}

NSString* NSString::stringWithCharacters(const unichar* characters, NSUInteger length) {
  CFStringRef string =
      CFStringCreateWithCharacters(kCFAllocatorDefault, characters, static_cast<CFIndex>(length));
  auto* made = new NSString;
  if (string != nullptr) {
    // The largest size the UTF-8 form can need, plus one byte for the closing NUL.
    const CFIndex room =
        CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8) + 1;
    made->text_.resize(static_cast<size_t>(room));
    if (CFStringGetCString(string, made->text_.data(), room, kCFStringEncodingUTF8)) {
      // Cuts off the unused room, so that text_ ends where the C string does and comparisons hold.
      made->text_.resize(std::char_traits<char>::length(made->text_.c_str()));
    } else {
      made->text_.clear();
    }
    CFRelease(string);
  }
  return static_cast<NSString*>(made->autorelease());
}

NSString* NSString::initWithUTF8String(const char* text) {
  text_ = text != nullptr ? text : "";
  return this;
}

BOOL NSString::isEqualToString(const NSString* other) const {
  return other != nullptr && other->text_ == text_;
}
