// Property-list bytes come from files other programs write: any input must
// read as a value or as null, and what we write of a value must read back as
// the same tree.

#include <CoreFoundation/CoreFoundation.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// CFEqual, but dates need only agree to within dateSlack seconds: the binary
// form keeps a date as seconds and microseconds, so a round trip may round it,
// and the XML form keeps whole seconds.
bool sameTree(CFTypeRef a, CFTypeRef b, double dateSlack) {
  if (CFGetTypeID(a) != CFGetTypeID(b)) return false;
  const CFTypeID type = CFGetTypeID(a);
  if (type == CFDateGetTypeID())
    return std::fabs(CFDateGetAbsoluteTime(CFDateRef(a)) - CFDateGetAbsoluteTime(CFDateRef(b))) <
           dateSlack;
  if (type == CFArrayGetTypeID()) {
    const CFIndex count = CFArrayGetCount(CFArrayRef(a));
    if (count != CFArrayGetCount(CFArrayRef(b))) return false;
    for (CFIndex i = 0; i < count; ++i)
      if (!sameTree(CFArrayGetValueAtIndex(CFArrayRef(a), i),
                    CFArrayGetValueAtIndex(CFArrayRef(b), i), dateSlack))
        return false;
    return true;
  }
  if (type == CFDictionaryGetTypeID()) {
    const CFIndex count = CFDictionaryGetCount(CFDictionaryRef(a));
    if (count != CFDictionaryGetCount(CFDictionaryRef(b))) return false;
    std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
    CFDictionaryGetKeysAndValues(CFDictionaryRef(a), keys.data(), values.data());
    for (size_t i = 0; i < keys.size(); ++i) {
      CFTypeRef other = CFDictionaryGetValue(CFDictionaryRef(b), keys[i]);
      if (other == nullptr || !sameTree(values[i], other, dateSlack)) return false;
    }
    return true;
  }
  return CFEqual(a, b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  CFDataRef data = CFDataCreate(kCFAllocatorDefault, bytes, CFIndex(size));
  CFPropertyListRef plist = CFPropertyListCreateWithData(
      kCFAllocatorDefault, data, kCFPropertyListMutableContainersAndLeaves, nullptr, nullptr);
  CFRelease(data);
  if (plist == nullptr) return 0;

  // Whatever is written of a value reads back as the same tree, in either format.
  const struct {
    CFPropertyListFormat format;
    double dateSlack;
  } formats[] = {{kCFPropertyListBinaryFormat_v1_0, 5e-6}, {kCFPropertyListXMLFormat_v1_0, 1.0}};
  for (const auto& f : formats) {
    CFDataRef written = CFPropertyListCreateData(kCFAllocatorDefault, plist, f.format, 0, nullptr);
    if (written == nullptr) continue;
    CFPropertyListRef again = CFPropertyListCreateWithData(
        kCFAllocatorDefault, written, kCFPropertyListImmutable, nullptr, nullptr);
    if (again == nullptr || !sameTree(plist, again, f.dateSlack)) std::abort();
    CFRelease(again);
    CFRelease(written);
  }
  CFRelease(plist);
  return 0;
}
