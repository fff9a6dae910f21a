/*
 * Checks which copy of a bulk library is loaded when several system folders hold one. Each case
 * installs bundles below a temporary root, and every bundle carries its own folder as its
 * identifier, so the identifier read back from the loaded plug-in names the winning folder. Two
 * plain tests cover null arguments and the contents of the library table.
 */
#include <BulkLibraries.h>
#include <PlugInLookup.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TemporaryRoot.h"

namespace {

struct PrecedenceCase {
  const char* name;
  int library;
  std::vector<std::string> folders;  // where the library is installed
  std::string found;                 // the folder whose copy is loaded
};

// A simulated computer whose system folders a test fills with bulk libraries.
class BulkLibraryLookup : public testing::TestWithParam<PrecedenceCase> {
 protected:
  // A library bundle below the system folder, whose identifier is the folder.
  void install(const std::string& folder, int library) {
    // An Info.plist alone makes the bundle; the identifier in it is what the cases compare.
    root_.write(
        folder + "/" + utf8(g_bulkLibInfos[library].path) + "/Contents/Info.plist",
        plistXML("<dict><key>CFBundleIdentifier</key><string>" + folder + "</string></dict>"));
  }

  // The identifier of the library found, or the result code.
  std::string lookUp(int library) {
    // A non-null start value makes a failed lookup that leaves the pointer alone visible as "not
    // reset".
    CFPlugInRef plugIn = reinterpret_cast<CFPlugInRef>(1);
    const int32_t result = GetPlugInRef_BulkLib(g_bulkLibInfos[library].path, &plugIn);
    if (result != kPlugInFound) return plugIn == nullptr ? std::to_string(result) : "not reset";
    // Copied into a std::string before the release below, because the bundle owns the identifier
    // it returns.
    std::string identifier = utf8(CFBundleGetIdentifier(CFPlugInGetBundle(plugIn)));
    CFRelease(plugIn);
    return identifier;
  }

  TemporaryRoot root_;
};

TEST_P(BulkLibraryLookup, TheFirstSystemFolderHoldingTheLibraryWins) {
  for (const std::string& folder : GetParam().folders) install(folder, GetParam().library);
  EXPECT_EQ(lookUp(GetParam().library), GetParam().found);
}

const std::string kExtensions = "/Library/Extensions";
const std::string kSupport = "/Library/Application Support";
const std::string kSystem = "/System/Library/Extensions";

// The cases with two folders list the loser first, so being installed first cannot be what makes a
// copy win. "Nowhere" installs nothing and expects the result code as text.
INSTANTIATE_TEST_SUITE_P(
    Table, BulkLibraryLookup,
    testing::Values(
        PrecedenceCase{"ExtensionsBeforeSystem", 0, {kSystem, kExtensions}, kExtensions},
        PrecedenceCase{"ExtensionsBeforeSupport", 0, {kSupport, kExtensions}, kExtensions},
        PrecedenceCase{"SupportBeforeSystem", 1, {kSystem, kSupport}, kSupport},
        PrecedenceCase{"SystemLast", 0, {kSystem}, kSystem},
        PrecedenceCase{"Nowhere", 1, {}, "-18"}),
    [](const testing::TestParamInfo<PrecedenceCase>& info) { return info.param.name; });

TEST(BulkLibraries, NullArgumentsAreNotFound) {
  EXPECT_EQ(GetPlugInRef_BulkLib(g_bulkLibInfos[0].path, nullptr), kPlugInNotFound);
  CFPlugInRef plugIn = reinterpret_cast<CFPlugInRef>(1);
  // The output has to be cleared even when the path is null.
  EXPECT_EQ(GetPlugInRef_BulkLib(nullptr, &plugIn), kPlugInNotFound);
  EXPECT_EQ(plugIn, nullptr);
}

TEST(BulkLibraries, TheTableNamesBothLibraries) {
  EXPECT_EQ(g_bulkLibInfos[0].factory, V_GUID::fromString("909CF5D1-593F-4919-A9EA-9B4E1C0A9D84"));
  EXPECT_EQ(g_bulkLibInfos[1].factory, V_GUID::fromString("0697AE9A-1DF0-4EE2-A4F2-1DA4B81FC0FC"));
  EXPECT_EQ(utf8(g_bulkLibInfos[0].path),
            "VelmorQuenhardtUSBAudio.kext/Contents/PlugIns/VelmorQuenhardtUSBBulk.bundle");
  EXPECT_EQ(utf8(g_bulkLibInfos[1].path),
            "Velmor/TBTDriver/Components/VelmorQuenhardtTBTLib.bundle");
  // Nothing in these tests fills the global slots; the lookups hand their plug-in back through the
  // argument.
  EXPECT_EQ(g_bulkLibPlugins[0], nullptr);
  EXPECT_EQ(g_bulkLibPlugins[1], nullptr);
}

}  // namespace
