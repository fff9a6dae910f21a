// The product's stage tree is what the run script installs on the simulated
// computer. Bundles made only for tests (their identifiers begin
// "com.velmor.tests.") are staged in a tree of their own.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CFTestSupport.h"

namespace {

bool isBundleFolder(const std::filesystem::path& path) {
  for (const char* extension : {".bundle", ".driver", ".kext", ".plugin", ".app"})
    if (path.extension() == extension) return true;
  return false;
}

TEST(StageTree_Bundles, NoneIsMadeForTests) {
  std::error_code error;
  auto it = std::filesystem::recursive_directory_iterator(VELMOR_STAGE_DIR, error);
  ASSERT_FALSE(error) << VELMOR_STAGE_DIR;
  for (; it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    ASSERT_FALSE(error);
    if (!it->is_directory() || !isBundleFolder(it->path())) continue;
    it.disable_recursion_pending();
    const std::string path = it->path().string();
    Owned<CFStringRef> text = makeString(path);
    Owned<CFURLRef> url(
        CFURLCreateWithFileSystemPath(kCFAllocatorDefault, text.get(), kCFURLPOSIXPathStyle, true));
    Owned<CFBundleRef> bundle(CFBundleCreate(kCFAllocatorDefault, url.get()));
    ASSERT_NE(bundle, nullptr) << path;
    EXPECT_NE(utf8(CFBundleGetIdentifier(bundle.get())).rfind("com.velmor.tests.", 0), 0u) << path;
  }
}

}  // namespace
