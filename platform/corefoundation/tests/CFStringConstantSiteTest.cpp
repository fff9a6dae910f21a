// The test binary stands in front of the library's resolver, so it can count
// how often a CFSTR use site asks it.

#include <CoreFoundation/CoreFoundation.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>

namespace {

std::atomic<int> gResolved{0};

CFStringRef useSite() {
  return CFSTR("velmor resolved once per site");
}

}  // namespace

extern "C" CFStringRef __CFStringMakeConstantString(const char* cStr) {
  using Resolver = CFStringRef (*)(const char*);
  static const auto library =
      reinterpret_cast<Resolver>(dlsym(RTLD_NEXT, "__CFStringMakeConstantString"));
  gResolved.fetch_add(1);
  return library(cStr);
}

namespace {

TEST(CFString_ConstantSite, LaterCallsDoNotReachTheResolver) {
  CFStringRef first = useSite();
  ASSERT_NE(first, nullptr);
  const int before = gResolved.load();
  for (int i = 0; i < 100; ++i) EXPECT_EQ(useSite(), first);
  EXPECT_EQ(gResolved.load(), before);
  EXPECT_EQ(first, CFSTR("velmor resolved once per site")) << "another site, the same string";
}

}  // namespace
