/*
 * Checks how an error object describes itself, with and without user info, and what its accessors
 * return.
 */
#include <gtest/gtest.h>

#include "CFTestSupport.h"

namespace {

TEST(CFError_Description, UsesTheUserInfoTextOrTheDomainAndCode) {
  // The text under the description key replaces the generated one, so code 28 does not appear in
  // it.
  const void* keys[] = {kCFErrorDescriptionKey};
  const void* values[] = {CFSTR("disk full")};
  Owned<CFDictionaryRef> info(CFDictionaryCreate(kCFAllocatorDefault, keys, values, 1,
                                                 &kCFTypeDictionaryKeyCallBacks,
                                                 &kCFTypeDictionaryValueCallBacks));
  Owned<CFErrorRef> described(
      CFErrorCreate(kCFAllocatorDefault, kCFErrorDomainPOSIX, 28, info.get()));
  Owned<CFErrorRef> bare(CFErrorCreate(kCFAllocatorDefault, kCFErrorDomainCocoa, 3840, nullptr));
  // Each copy call returns a string the caller owns; the temporary handle releases it once its
  // text has been read.
  EXPECT_EQ(utf8(Owned<CFStringRef>(CFErrorCopyDescription(described.get())).get()), "disk full");
  EXPECT_EQ(utf8(Owned<CFStringRef>(CFErrorCopyDescription(bare.get())).get()),
            "CFErrorDomainCocoa error 3840");
  EXPECT_EQ(CFErrorGetCode(described.get()), 28);
  EXPECT_TRUE(CFEqual(CFErrorGetDomain(described.get()), kCFErrorDomainPOSIX));
  // An error made without user info returns an empty dictionary, not null.
  EXPECT_EQ(CFDictionaryGetCount(Owned<CFDictionaryRef>(CFErrorCopyUserInfo(bare.get())).get()), 0);
  EXPECT_EQ(CFGetTypeID(bare.get()), CFErrorGetTypeID());
  // Without a domain no error is created.
  EXPECT_EQ(CFErrorCreate(kCFAllocatorDefault, nullptr, 1, nullptr), nullptr);
}

}  // namespace
