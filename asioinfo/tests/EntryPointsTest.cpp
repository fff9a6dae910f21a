// bundleEntry and bundleExit in-process: which bundle becomes the module's.

#include <gtest/gtest.h>

#include "TemporaryRoot.h"
#include "entry/ModuleBundles.h"

// Enters and leaves bundles and checks which one ModuleBundles then reports, together with its
// path. The first real bundle entered is kept until the exits balance the entries. This state
// belongs to the process, so the test pairs its last entry with an exit.
extern "C" bool bundleEntry(CFBundleRef bundle);
extern "C" bool bundleExit();

namespace {

using namespace Quenhardt;

CFBundleRef openBundle(const std::string& path) {
  CFURLRef url = folderURL(path);
  CFBundleRef bundle = CFBundleCreate(kCFAllocatorDefault, url);
  CFRelease(url);
  return bundle;
}

TEST(EntryPoints, FirstBundleEnteredIsTheModulesOwn) {
  TemporaryFolder firstFolder, secondFolder;
  CFBundleRef first = openBundle(firstFolder.path());
  CFBundleRef second = openBundle(secondFolder.path());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);

  // A null bundle is accepted but needs no exit: the two exits below, not three, are enough to
  // clear the module.
  EXPECT_TRUE(bundleEntry(nullptr));
  EXPECT_EQ(ModuleBundles::moduleBundle(), nullptr);
  EXPECT_STREQ(ModuleBundles::modulePath(), "");

  EXPECT_TRUE(bundleEntry(first));
  EXPECT_TRUE(bundleEntry(second));
  EXPECT_EQ(ModuleBundles::moduleBundle(), first);
  EXPECT_EQ(ModuleBundles::modulePath(), firstFolder.path());

  EXPECT_TRUE(bundleExit());
  EXPECT_EQ(ModuleBundles::moduleBundle(), first);
  EXPECT_TRUE(bundleExit());
  EXPECT_EQ(ModuleBundles::moduleBundle(), nullptr);
  EXPECT_STREQ(ModuleBundles::modulePath(), "");

  // With nothing entered any more, the bundle that was passed over before can now become the
  // module's.
  EXPECT_TRUE(bundleEntry(second));
  EXPECT_EQ(ModuleBundles::moduleBundle(), second);
  EXPECT_TRUE(bundleExit());
  CFRelease(first);
  CFRelease(second);
}

}  // namespace
