/*
 * Tests how bundles are opened, queried, loaded and unloaded, using folders written below a
 * TemporaryRoot. The opening tests need only an Info.plist and perhaps a resource, while the
 * loading tests install a copy of a real executable built for the purpose. CF ownership is handled
 * by hand here: results of Create and Copy calls are released, those of Get calls are not. The
 * loading tests also touch the factory registry and the log, which outlive a single bundle, so
 * they clean up or clear them.
 */
#include <CoreFoundation/CoreFoundation.h>
#include <PlatformCoreFoundation/CoreFoundationLog.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "TemporaryRoot.h"

namespace {

// Only the dictionary; plistXML turns it into the text written to Info.plist.
const char* kInfo = R"(<dict>
  <key>CFBundleIdentifier</key><string>com.velmor.tests.Sample</string>
  <key>CFBundleExecutable</key><string>Sample</string>
  <key>SampleRates</key><array><integer>44100</integer><integer>48000</integer></array>
</dict>)";

// The caller must release the bundle, which is null when the folder cannot be opened.
CFBundleRef openBundle(const std::string& path) {
  CFURLRef url = folderURL(path);
  CFBundleRef bundle = CFBundleCreate(kCFAllocatorDefault, url);
  CFRelease(url);
  return bundle;
}

// Releases url as well, so the result of a Copy call can be passed straight in. A URL from a Get
// call must not be.
std::string pathOf(CFURLRef url) {
  CFStringRef path = url ? CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle) : nullptr;
  std::string result = utf8(path);
  if (path) CFRelease(path);
  if (url) CFRelease(url);
  return result;
}

TEST(CFBundle_Open, ReadsInfoAndAnswersItsFolders) {
  TemporaryRoot root;
  const std::string folder = "/Library/Extensions/Sample.kext";
  root.write(folder + "/Contents/Info.plist", plistXML(kInfo));
  root.write(folder + "/Contents/Resources/Names.strings", "x");

  CFBundleRef bundle = openBundle(folder);
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(utf8(CFBundleGetIdentifier(bundle)), "com.velmor.tests.Sample");
  auto rates =
      static_cast<CFArrayRef>(CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("SampleRates")));
  ASSERT_NE(rates, nullptr);
  EXPECT_EQ(CFArrayGetCount(rates), 2);

  EXPECT_EQ(pathOf(CFBundleCopyBundleURL(bundle)), folder);
  // The test writes neither this executable nor a PlugIns folder, yet both URLs are answered. A
  // resource URL is different: it is null when the file is missing.
  EXPECT_EQ(pathOf(CFBundleCopyExecutableURL(bundle)), folder + "/Contents/MacOS/Sample");
  EXPECT_EQ(pathOf(CFBundleCopyResourcesDirectoryURL(bundle)), folder + "/Contents/Resources");
  EXPECT_EQ(pathOf(CFBundleCopyBuiltInPlugInsURL(bundle)), folder + "/Contents/PlugIns");
  EXPECT_EQ(pathOf(CFBundleCopyResourceURL(bundle, CFSTR("Names"), CFSTR("strings"), nullptr)),
            folder + "/Contents/Resources/Names.strings");
  EXPECT_EQ(CFBundleCopyResourceURL(bundle, CFSTR("Missing"), CFSTR("strings"), nullptr), nullptr);
  // From Resources this name would lead to Contents/Info.plist, which does exist, so null shows
  // that a resource name cannot climb out of its folder.
  EXPECT_EQ(CFBundleCopyResourceURL(bundle, CFSTR("../Info"), CFSTR("plist"), nullptr), nullptr);

  // The trailing slash must not make it a different folder. Although the pointer is the same, this
  // second Create adds a reference, hence the two releases at the end.
  CFBundleRef again = openBundle(folder + "/");
  EXPECT_EQ(again, bundle) << "bundles are uniqued by their folder";
  EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("com.velmor.tests.Sample")), bundle);

  CFArrayRef all = CFBundleGetAllBundles();
  EXPECT_EQ(CFArrayGetValueAtIndex(all, 0), CFBundleGetMainBundle());
  EXPECT_TRUE(CFArrayContainsValue(all, CFRangeMake(0, CFArrayGetCount(all)), bundle));

  EXPECT_FALSE(CFBundleLoadExecutable(bundle)) << "the executable is missing";
  EXPECT_EQ(CFBundleGetFunctionPointerForName(bundle, CFSTR("MyFactoryFunction")), nullptr);
  CFRelease(again);
  CFRelease(bundle);
}

// A folder without Info.plist still opens, with an empty dictionary and no identifier. A file that
// is present but is not a property list with a dictionary at its root makes opening fail.
TEST(CFBundle_Open, BadFoldersAndInfoFilesGiveNull) {
  TemporaryRoot root;
  struct Case {
    const char* name;
    const char* info;  // null: no Info.plist
    bool opens;
  };
  const Case cases[] = {
      {"NoInfo", nullptr, true},
      {"Garbage", "not a property list at all", false},
      {"Truncated",
       "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>", false},
      {"ArrayRoot", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>", false},
      {"Empty", "", false},
      {"BinaryHeaderOnly", "bplist00", false},
  };
  for (const Case& c : cases) {
    std::string folder = std::string("/Library/Application Support/Velmor/") + c.name + ".bundle";
    root.makeFolder(folder + "/Contents");
    // Tests the pointer, not the text: the "Empty" case writes a file of no bytes, which unlike
    // "NoInfo" must fail.
    if (c.info) root.write(folder + "/Contents/Info.plist", c.info);
    CFBundleRef bundle = openBundle(folder);
    EXPECT_EQ(bundle != nullptr, c.opens) << c.name;
    if (bundle) {
      EXPECT_EQ(CFBundleGetIdentifier(bundle), nullptr);
      EXPECT_EQ(CFDictionaryGetCount(CFBundleGetInfoDictionary(bundle)), 0);
      CFRelease(bundle);
    }
  }
  EXPECT_EQ(openBundle("/Library/Extensions/Missing.kext"), nullptr);
  EXPECT_EQ(CFBundleCreate(kCFAllocatorDefault, nullptr), nullptr);
}

TEST(CFBundle_Open, FixedPathsWithoutARootOpenNothing) {
  platform::setSimulatedRoot("");
  EXPECT_EQ(openBundle("/Library/Extensions/Sample.kext"), nullptr);
}

// Used both in the Info.plist that installBundle writes and in factoryID(), so that the tests
// address the factory the bundle registers.
const char* kLoadFactory = "2E4F6A8C-0B1D-4E3F-9A5B-7C9E1F3A5B70";

// Reads a real host path, outside the temporary root. Binary mode keeps the executable's bytes
// unchanged; a file that cannot be opened gives an empty string.
std::string fileBytes(const char* hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A bundle at folder whose executable is a copy of the host file, with one factory.
CFBundleRef installBundle(const TemporaryRoot& root, const std::string& folder,
                          const char* executable) {
  root.write(folder + "/Contents/Info.plist",
             plistXML(std::string("<dict><key>CFBundleExecutable</key><string>Code</string>"
                                  "<key>CFPlugInFactories</key><dict><key>") +
                      kLoadFactory + "</key><string>MakeNothing</string></dict></dict>"));
  root.write(folder + "/Contents/MacOS/Code", fileBytes(executable));
  CFURLRef url = folderURL(folder);
  // The files must be in place by now, since creating the plug-in reads the Info.plist. The caller
  // owns the result.
  CFPlugInRef plugIn = CFPlugInCreate(kCFAllocatorDefault, url);
  CFRelease(url);
  return plugIn;
}

// Both loading tests register the same factory UUID, so it is unregistered after each one.
// TearDown runs before root is destroyed.
class CFBundle_Load : public testing::Test {
 protected:
  void TearDown() override {
    CFUUIDRef factory = factoryID();
    CFPlugInUnregisterFactory(factory);
    CFRelease(factory);
  }
  // Returns a new reference on each call, which the caller releases.
  static CFUUIDRef factoryID() {
    CFStringRef text =
        CFStringCreateWithCString(kCFAllocatorDefault, kLoadFactory, kCFStringEncodingUTF8);
    CFUUIDRef uuid = CFUUIDCreateFromString(kCFAllocatorDefault, text);
    CFRelease(text);
    return uuid;
  }
  TemporaryRoot root;
};

TEST_F(CFBundle_Load, AnExecutableThatCannotLoadIsLoggedWithTheReason) {
  CFBundleRef bundle =
      installBundle(root, "/Library/PlugIns/Unresolved.bundle", TEST_UNRESOLVED_EXECUTABLE);
  ASSERT_NE(bundle, nullptr);
  // Drops earlier lines, so that exactly one line can be expected from the failed load.
  platform::corefoundation::clearLog();
  EXPECT_FALSE(CFBundleLoadExecutable(bundle));
  const std::vector<std::string> lines = platform::corefoundation::logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("/Library/PlugIns/Unresolved.bundle"), std::string::npos) << lines[0];
  // The line has to name the symbol that could not be resolved as well as the bundle, not just say
  // that loading failed.
  EXPECT_NE(lines[0].find("velmorMissingFunction"), std::string::npos) << lines[0];
  CFRelease(bundle);
}

// An instance of a factory may still run code from the bundle, so unloading is refused while one
// is registered. The test unloads twice, once with an instance and once after its removal.
TEST_F(CFBundle_Load, UnloadWaitsForTheLastInstanceOfTheBundlesFactories) {
  CFBundleRef bundle =
      installBundle(root, "/Library/PlugIns/Loadable.bundle", TEST_LOADABLE_EXECUTABLE);
  ASSERT_NE(bundle, nullptr);
  // Asking for a symbol loads the executable, so no separate load call is needed. The pointer
  // leads into the loaded image and must not be read once that is unloaded.
  auto* value =
      static_cast<int*>(CFBundleGetDataPointerForName(bundle, CFSTR("velmorLoadableValue")));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(*value, 7);

  CFUUIDRef factory = factoryID();
  CFPlugInAddInstanceForFactory(factory);
  CFBundleUnloadExecutable(bundle);
  ASSERT_TRUE(CFBundleIsExecutableLoaded(bundle)) << "an instance of its factory lives";
  EXPECT_EQ(*value, 7);

  CFPlugInRemoveInstanceForFactory(factory);
  // The refused request is not carried out later by itself; the test asks again.
  CFBundleUnloadExecutable(bundle);
  EXPECT_FALSE(CFBundleIsExecutableLoaded(bundle));
  CFRelease(factory);
  CFRelease(bundle);
}

TEST(CFBundle_Main, IsTheExecutablesFolder) {
  CFBundleRef main = CFBundleGetMainBundle();
  ASSERT_NE(main, nullptr);
  // Repeated calls give the same object, which belongs to CFBundle and is not released here.
  EXPECT_EQ(CFBundleGetMainBundle(), main);
  std::string path = pathOf(CFBundleCopyBundleURL(main));
  EXPECT_NE(path.find("platform/corefoundation"), std::string::npos) << path;
}

}  // namespace
