#include "TemporaryRoot.h"

#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

namespace {

const char* kInfo = R"(<dict>
  <key>CFBundleIdentifier</key><string>com.velmor.tests.Sample</string>
  <key>CFBundleExecutable</key><string>Sample</string>
  <key>SampleRates</key><array><integer>44100</integer><integer>48000</integer></array>
</dict>)";

CFBundleRef openBundle(const std::string& path) {
  CFURLRef url = folderURL(path);
  CFBundleRef bundle = CFBundleCreate(kCFAllocatorDefault, url);
  CFRelease(url);
  return bundle;
}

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
  auto rates = static_cast<CFArrayRef>(CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("SampleRates")));
  ASSERT_NE(rates, nullptr);
  EXPECT_EQ(CFArrayGetCount(rates), 2);

  EXPECT_EQ(pathOf(CFBundleCopyBundleURL(bundle)), folder);
  EXPECT_EQ(pathOf(CFBundleCopyExecutableURL(bundle)), folder + "/Contents/MacOS/Sample");
  EXPECT_EQ(pathOf(CFBundleCopyResourcesDirectoryURL(bundle)), folder + "/Contents/Resources");
  EXPECT_EQ(pathOf(CFBundleCopyBuiltInPlugInsURL(bundle)), folder + "/Contents/PlugIns");
  EXPECT_EQ(pathOf(CFBundleCopyResourceURL(bundle, CFSTR("Names"), CFSTR("strings"), nullptr)),
            folder + "/Contents/Resources/Names.strings");
  EXPECT_EQ(CFBundleCopyResourceURL(bundle, CFSTR("Missing"), CFSTR("strings"), nullptr), nullptr);
  EXPECT_EQ(CFBundleCopyResourceURL(bundle, CFSTR("../Info"), CFSTR("plist"), nullptr), nullptr);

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
      {"Truncated", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>", false},
      {"ArrayRoot", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>", false},
      {"Empty", "", false},
      {"BinaryHeaderOnly", "bplist00", false},
  };
  for (const Case& c : cases) {
    std::string folder = std::string("/Library/Application Support/Velmor/") + c.name + ".bundle";
    root.makeFolder(folder + "/Contents");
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

TEST(CFBundle_Main, IsTheExecutablesFolder) {
  CFBundleRef main = CFBundleGetMainBundle();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(CFBundleGetMainBundle(), main);
  std::string path = pathOf(CFBundleCopyBundleURL(main));
  EXPECT_NE(path.find("platform/corefoundation"), std::string::npos) << path;
}

}  // namespace
