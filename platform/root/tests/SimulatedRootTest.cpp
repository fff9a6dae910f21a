#include <PlatformRoot/SimulatedRoot.h>

#include <gtest/gtest.h>

namespace {

struct PathCase {
  const char* systemPath;
  const char* expected;  // below the root "/tmp/sim"
};

TEST(SimulatedRoot_HostPath, MapsFixedInstallPathsBelowTheRoot) {
  platform::setSimulatedRoot("/tmp/sim/");
  const PathCase cases[] = {
      {"/Library/Audio/Plug-Ins/HAL", "/tmp/sim/Library/Audio/Plug-Ins/HAL"},
      {"/System/Library/Extensions", "/tmp/sim/System/Library/Extensions"},
      {"/Library", "/tmp/sim/Library"},
      {"~/Library/Preferences", "/tmp/sim/Users/user/Library/Preferences"},
      {"~", "/tmp/sim/Users/user"},
      {"/LibraryX/file", "/LibraryX/file"},
      {"/work/build/stage/x.bundle", "/work/build/stage/x.bundle"},
      {"relative/path", "relative/path"},
      {"~other/file", "~other/file"},
  };
  for (const PathCase& c : cases) EXPECT_EQ(platform::hostPath(c.systemPath), c.expected) << c.systemPath;
}

TEST(SimulatedRoot_HostPath, WithoutARootFixedPathsResolveToNothing) {
  platform::setSimulatedRoot("");
  EXPECT_EQ(platform::hostPath("/Library/Preferences/x.plist"), "");
  EXPECT_EQ(platform::hostPath("/tmp/file"), "/tmp/file");
}

}  // namespace
