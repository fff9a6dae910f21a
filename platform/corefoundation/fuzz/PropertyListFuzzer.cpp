// Property-list bytes come from files other programs write: any input must
// read as a value or as null, and what we write of a value must read back as
// the same tree. Trees are compared by their descriptions, which show dates
// to the second: the binary form keeps dates only to the microsecond.

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  CFDataRef data = CFDataCreate(kCFAllocatorDefault, bytes, CFIndex(size));
  CFPropertyListRef plist =
      CFPropertyListCreateWithData(kCFAllocatorDefault, data, kCFPropertyListMutableContainersAndLeaves, nullptr, nullptr);
  CFRelease(data);
  if (plist == nullptr) return 0;

  if (CFDataRef binary = CFPropertyListCreateData(kCFAllocatorDefault, plist, kCFPropertyListBinaryFormat_v1_0, 0, nullptr)) {
    CFPropertyListRef again =
        CFPropertyListCreateWithData(kCFAllocatorDefault, binary, kCFPropertyListImmutable, nullptr, nullptr);
    if (again == nullptr) std::abort();
    CFStringRef before = CFCopyDescription(plist);
    CFStringRef after = CFCopyDescription(again);
    if (!CFEqual(before, after)) std::abort();
    CFRelease(after);
    CFRelease(before);
    CFRelease(again);
    CFRelease(binary);
  }
  if (CFDataRef xml = CFPropertyListCreateData(kCFAllocatorDefault, plist, kCFPropertyListXMLFormat_v1_0, 0, nullptr))
    CFRelease(xml);
  CFRelease(plist);
  return 0;
}
