#include <BulkLibraries.h>
#include <PlatformRoot/SimulatedRoot.h>
#include <PlugInLookup.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string text(CFStringRef string) {
  char buffer[256] = {};
  if (string) CFStringGetCString(string, buffer, sizeof buffer, kCFStringEncodingUTF8);
  return buffer;
}

struct PrecedenceCase {
  const char* name;
  int library;
  std::vector<std::string> folders;  // where the library is installed
  std::string found;                 // the folder whose copy is loaded
};

// A simulated computer whose system folders a test fills with bulk libraries.
class BulkLibraryLookup : public testing::TestWithParam<PrecedenceCase> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/device-bulk-XXXXXX";
    root_ = mkdtemp(pattern);
    platform::setSimulatedRoot(root_.string());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // A library bundle below the system folder, whose identifier is the folder.
  void install(const std::string& folder, int library) {
    const fs::path bundle = root_ / folder.substr(1) / text(g_bulkLibInfos[library].path);
    fs::create_directories(bundle / "Contents");
    std::ofstream(bundle / "Contents" / "Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>"
        << folder << "</string></dict></plist>";
  }

  // The identifier of the library found, or the result code.
  std::string lookUp(int library) {
    CFPlugInRef plugIn = reinterpret_cast<CFPlugInRef>(1);
    const int32_t result = GetPlugInRef_BulkLib(g_bulkLibInfos[library].path, &plugIn);
    if (result != kPlugInFound) return plugIn == nullptr ? std::to_string(result) : "not reset";
    std::string identifier = text(CFBundleGetIdentifier(CFPlugInGetBundle(plugIn)));
    CFRelease(plugIn);
    return identifier;
  }

  fs::path root_;
};

TEST_P(BulkLibraryLookup, TheFirstSystemFolderHoldingTheLibraryWins) {
  for (const std::string& folder : GetParam().folders) install(folder, GetParam().library);
  EXPECT_EQ(lookUp(GetParam().library), GetParam().found);
}

const std::string kExtensions = "/Library/Extensions";
const std::string kSupport = "/Library/Application Support";
const std::string kSystem = "/System/Library/Extensions";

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
  EXPECT_EQ(GetPlugInRef_BulkLib(nullptr, &plugIn), kPlugInNotFound);
  EXPECT_EQ(plugIn, nullptr);
}

TEST(BulkLibraries, TheTableNamesBothLibraries) {
  EXPECT_EQ(g_bulkLibInfos[0].factory, V_GUID::fromString("909CF5D1-593F-4919-A9EA-9B4E1C0A9D84"));
  EXPECT_EQ(g_bulkLibInfos[1].factory, V_GUID::fromString("0697AE9A-1DF0-4EE2-A4F2-1DA4B81FC0FC"));
  EXPECT_EQ(text(g_bulkLibInfos[0].path),
            "VelmorQuenhardtUSBAudio.kext/Contents/PlugIns/VelmorQuenhardtUSBBulk.bundle");
  EXPECT_EQ(text(g_bulkLibInfos[1].path),
            "Velmor/TBTDriver/Components/VelmorQuenhardtTBTLib.bundle");
  EXPECT_EQ(g_bulkLibPlugins[0], nullptr);
  EXPECT_EQ(g_bulkLibPlugins[1], nullptr);
}

}  // namespace
