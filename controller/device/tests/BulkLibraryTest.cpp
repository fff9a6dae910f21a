#include <BulkLibraries.h>
#include <PlatformRoot/SimulatedRoot.h>
#include <PlugInLookup.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string text(CFStringRef string) {
  char buffer[256] = {};
  if (string) CFStringGetCString(string, buffer, sizeof buffer, kCFStringEncodingUTF8);
  return buffer;
}

// A simulated computer whose system folders a test fills with bulk libraries.
class BulkLibraryLookup : public testing::Test {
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

  // A library bundle below the system folder, told apart by its identifier.
  void install(const std::string& folder, int library, const std::string& identifier) {
    const fs::path bundle = root_ / folder.substr(1) / text(g_bulkLibInfos[library].path);
    fs::create_directories(bundle / "Contents");
    std::ofstream(bundle / "Contents" / "Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>"
        << identifier << "</string></dict></plist>";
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

TEST_F(BulkLibraryLookup, LibraryExtensionsComesBeforeSystemExtensions) {
  install("/System/Library/Extensions", 0, "com.velmor.tests.bulk.system");
  install("/Library/Extensions", 0, "com.velmor.tests.bulk.library");
  EXPECT_EQ(lookUp(0), "com.velmor.tests.bulk.library");
}

TEST_F(BulkLibraryLookup, ApplicationSupportComesBeforeSystemExtensions) {
  install("/System/Library/Extensions", 1, "com.velmor.tests.tbt.system");
  install("/Library/Application Support", 1, "com.velmor.tests.tbt.support");
  EXPECT_EQ(lookUp(1), "com.velmor.tests.tbt.support");
}

TEST_F(BulkLibraryLookup, TheLastFolderIsTriedToo) {
  install("/System/Library/Extensions", 0, "com.velmor.tests.bulk.system");
  EXPECT_EQ(lookUp(0), "com.velmor.tests.bulk.system");
}

TEST_F(BulkLibraryLookup, AMissingLibraryIsNotFound) {
  install("/Library/Extensions", 0, "com.velmor.tests.bulk.library");
  EXPECT_EQ(lookUp(1), "-18");
  EXPECT_EQ(GetPlugInRef_BulkLib(g_bulkLibInfos[0].path, nullptr), kPlugInNotFound);
  CFPlugInRef plugIn = nullptr;
  EXPECT_EQ(GetPlugInRef_BulkLib(nullptr, &plugIn), kPlugInNotFound);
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
