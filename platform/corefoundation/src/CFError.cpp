/*
 * Holds an error as a fixed domain string, numeric code and info dictionary, and hands these out
 * through the CFError calls. CFErrorCreate checks the domain and copies its inputs into the
 * object. makeError, for callers inside the library, first wraps plain text in a one-entry
 * dictionary and then takes the same path. The accessors answer a reference that is not an error
 * with null or zero.
 */
#include "CFErrorInternal.h"
#include "CFRuntime.h"
#include "CFStringInternal.h"

struct __CFError final : cf::Object {
  // domain must be a string here, which CFErrorCreate checks. A null userInfo becomes an empty
  // dictionary, so the destructor and equals can use the member without a null test.
  __CFError(CFStringRef domain, CFIndex code, CFDictionaryRef userInfo)
      : Object(cf::kTypeError),
        domain(CFStringCreateCopy(kCFAllocatorDefault, domain)),
        code(code),
        userInfo(userInfo ? CFDictionaryCreateCopy(kCFAllocatorDefault, userInfo)
                          : CFDictionaryCreate(kCFAllocatorDefault, nullptr, nullptr, 0,
                                               &kCFTypeDictionaryKeyCallBacks,
                                               &kCFTypeDictionaryValueCallBacks)) {}
  ~__CFError() override {
    CFRelease(domain);
    CFRelease(userInfo);
  }

  bool equals(const Object& other) const override {
    const auto& o = static_cast<const __CFError&>(other);
    return code == o.code && CFEqual(domain, o.domain) && CFEqual(userInfo, o.userInfo);
  }
  // Equal errors have equal codes, so the code alone will do as a hash; errors that differ in
  // domain may collide, and equals tells them apart.
  CFHashCode hash() const override { return CFHashCode(code); }
  std::string describe() const override {
    const CFTypeRef text = CFDictionaryGetValue(userInfo, kCFErrorDescriptionKey);
    if (cf::string(text) != nullptr) return cf::describe(text);
    // Without a string description, code 2 in the POSIX domain reads "POSIXErrorDomain error 2".
    return cf::stringUTF8(domain) + " error " + std::to_string(code);
  }

  const CFStringRef domain;
  const CFIndex code;
  const CFDictionaryRef userInfo;
};

const CFStringRef kCFErrorDomainPOSIX = CFSTR("POSIXErrorDomain");
const CFStringRef kCFErrorDomainCocoa = CFSTR("CFErrorDomainCocoa");
const CFStringRef kCFErrorDescriptionKey = CFSTR("ErrorDescription");

namespace {

const __CFError* error(CFTypeRef ref) {
  return cf::as<__CFError>(ref, cf::kTypeError);
}

}  // namespace

namespace cf {

CFErrorRef makeError(CFStringRef domain, CFIndex code, std::string_view description) {
  CFStringRef text = makeString(description);
  const void* keys[] = {kCFErrorDescriptionKey};
  const void* values[] = {text};
  CFDictionaryRef info =
      CFDictionaryCreate(kCFAllocatorDefault, keys, values, 1, &kCFTypeDictionaryKeyCallBacks,
                         &kCFTypeDictionaryValueCallBacks);
  CFErrorRef err = CFErrorCreate(kCFAllocatorDefault, domain, code, info);
  // The error keeps its own copy of info, and info retains text, so both local references are
  // given up here.
  CFRelease(info);
  CFRelease(text);
  return err;
}

}  // namespace cf

CFTypeID CFErrorGetTypeID(void) {
  return cf::kTypeError;
}

CFErrorRef CFErrorCreate(CFAllocatorRef, CFStringRef domain, CFIndex code,
                         CFDictionaryRef userInfo) {
  if (cf::string(domain) == nullptr) return nullptr;
  return new __CFError(domain, code, userInfo);
}

CFStringRef CFErrorGetDomain(CFErrorRef err) {
  const __CFError* e = error(err);
  return e ? e->domain : nullptr;
}

CFIndex CFErrorGetCode(CFErrorRef err) {
  const __CFError* e = error(err);
  return e ? e->code : 0;
}

CFDictionaryRef CFErrorCopyUserInfo(CFErrorRef err) {
  const __CFError* e = error(err);
  // The extra retain gives the caller a reference to release; CFErrorGetDomain returns the error's
  // own string without one.
  return e ? static_cast<CFDictionaryRef>(CFRetain(e->userInfo)) : nullptr;
}

CFStringRef CFErrorCopyDescription(CFErrorRef err) {
  const __CFError* e = error(err);
  return e ? cf::makeString(e->describe()) : nullptr;
}
