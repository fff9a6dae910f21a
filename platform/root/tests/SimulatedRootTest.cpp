/*
 * Checks which paths hostPath maps, returns unchanged or refuses, comparing strings without
 * touching files. The root is shared by the whole process and outlives a test, so each test sets
 * its own before the first lookup.
 */
#include <PlatformRoot/SimulatedRoot.h>
#include <gtest/gtest.h>

namespace {

struct PathCase {
  const char* systemPath;
  const char* expected;  // below the root "/tmp/sim"
};

TEST(SimulatedRoot_HostPath, MapsFixedInstallPathsBelowTheRoot) {
  // The trailing '/' is dropped when the root is set, so no result holds "sim//".
  platform::setSimulatedRoot("/tmp/sim/");
  // "/LibraryX/file" stays unchanged because 'X', not '/', follows the folder name.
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
      {"/Library/./Audio//Plug-Ins/", "/tmp/sim/Library/Audio/Plug-Ins"},
      {"/Library/Audio/../Preferences/x.plist", "/tmp/sim/Library/Preferences/x.plist"},
      {"/Library/../Users/user", "/tmp/sim/Users/user"},
      {"/tmp/../Library/Preferences", "/tmp/sim/Library/Preferences"},
      {"/work/build/../stage", "/work/build/../stage"},
  };
  for (const PathCase& c : cases)
    EXPECT_EQ(platform::hostPath(c.systemPath), c.expected) << c.systemPath;
}

TEST(SimulatedRoot_HostPath, PathsThatLeaveTheFixedFoldersResolveToNothing) {
  platform::setSimulatedRoot("/tmp/sim");
  // "~/../../etc/passwd" becomes "/Users/user/../../etc/passwd", then "/etc/passwd": it named a
  // fixed folder and left it, so the answer is empty.
  const char* escaping[] = {
      "/Library/../etc/passwd", "/Library/Preferences/../../etc/passwd",
      "/Library/../../../etc",  "/Users/..",
      "~/../../etc/passwd",     "/System/./../tmp",
  };
  for (const char* path : escaping) EXPECT_EQ(platform::hostPath(path), "") << path;
}

TEST(SimulatedRoot_HostPath, WithoutARootFixedPathsResolveToNothing) {
  // Setting an empty root also keeps a later lookup from reading the environment variable.
  platform::setSimulatedRoot("");
  EXPECT_EQ(platform::hostPath("/Library/Preferences/x.plist"), "");
  EXPECT_EQ(platform::hostPath("/tmp/file"), "/tmp/file");
}

}  // namespace
