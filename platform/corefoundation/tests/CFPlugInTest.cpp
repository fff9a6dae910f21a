/*
 * Checks how plug-in bundles feed the process-wide registry that maps plug-in types to factories,
 * and how instances are made and counted through it. The fixture writes two bundle folders under a
 * temporary root, opens both, and afterwards unregisters their factories, because releasing a
 * plug-in does not empty the registry. The tests then look factories up by type, reopen a bundle,
 * open one that claims a taken identifier, and register a function directly. Any test that
 * registers an identifier of its own has to unregister it too.
 */
#include <CoreFoundation/CoreFoundation.h>
#include <PlatformCoreFoundation/CoreFoundationLog.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TemporaryRoot.h"

namespace {

// Written in upper case because factoryTexts compares exact strings, and CFUUIDCreateString gives
// upper-case hexadecimal.
const char* kType = "5B0C2E4A-8F61-4D2B-9A77-1C3E5D7F9B20";
const char* kOtherType = "6C1D3F5B-9A72-4E3C-8B88-2D4F6A8C0B31";
const char* kFactoryOne = "3D6E8A10-2B4C-4F7E-9C1A-5E7B9D0F2A41";
const char* kFactoryTwo = "7A1C3E5B-9D2F-4B6A-8E0C-2F4A6C8E0B13";
const char* kFactoryElsewhere = "C4E6A8B0-1D3F-4A5C-9E7B-0A2C4E6B8D15";

// The caller owns the returned reference and must release it.
CFUUIDRef uuid(const char* text) {
  CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
  CFUUIDRef result = CFUUIDCreateFromString(kCFAllocatorDefault, string);
  CFRelease(string);
  return result;
}

// Takes over the caller's reference to the array and releases it, so a Find call can be passed in
// directly. Null and an empty array both give an empty vector; tests that expect null compare the
// pointer instead.
std::vector<std::string> factoryTexts(CFArrayRef factories) {
  std::vector<std::string> texts;
  for (CFIndex i = 0; factories && i < CFArrayGetCount(factories); ++i) {
    CFStringRef string = CFUUIDCreateString(
        kCFAllocatorDefault, static_cast<CFUUIDRef>(CFArrayGetValueAtIndex(factories, i)));
    texts.push_back(utf8(string));
    CFRelease(string);
  }
  if (factories) CFRelease(factories);
  return texts;
}

// Two plug-ins; the first also lists entries that are not identifiers, which are passed over.
class PlugInRegistry : public testing::Test {
 protected:
  void SetUp() override {
    // The type's array names the second factory before the first, the reverse of the factories
    // dictionary. The lookup test expects One, then Two, so taking the order from this array would
    // fail it.
    root.write("/Library/PlugIns/One.bundle/Contents/Info.plist",
               plistXML(std::string("<dict><key>CFPlugInFactories</key><dict>") + "<key>" +
                        kFactoryOne + "</key><string>MakeOne</string>" + "<key>" + kFactoryTwo +
                        "</key><string>MakeTwo</string>" +
                        "<key>not-a-uuid</key><string>MakeNothing</string>" +
                        "</dict><key>CFPlugInTypes</key><dict>" + "<key>" + kType +
                        "</key><array><string>" + kFactoryTwo + "</string><string>" + kFactoryOne +
                        "</string><string>bad</string></array>" + "<key>" + kOtherType +
                        "</key><string>not an array</string>" + "</dict></dict>"));
    // Shares kType with the first bundle but has a factory of its own, which lets a test tell a
    // lookup across all plug-ins from a lookup inside one.
    root.write("/Library/PlugIns/Two.bundle/Contents/Info.plist",
               plistXML(std::string("<dict><key>CFPlugInFactories</key><dict>") + "<key>" +
                        kFactoryElsewhere + "</key><string>MakeElsewhere</string>" +
                        "</dict><key>CFPlugInTypes</key><dict>" + "<key>" + kType +
                        "</key><array><string>" + kFactoryElsewhere + "</string></array>" +
                        "</dict></dict>"));
    CFURLRef urlOne = folderURL("/Library/PlugIns/One.bundle");
    CFURLRef urlTwo = folderURL("/Library/PlugIns/Two.bundle");
    one = CFPlugInCreate(kCFAllocatorDefault, urlOne);
    two = CFPlugInCreate(kCFAllocatorDefault, urlTwo);
    CFRelease(urlOne);
    CFRelease(urlTwo);
  }
  // The factory registry lives as long as the process; the next test's
  // bundles, under another root, register the same identifiers again.
  void TearDown() override {
    // CFRelease must not be given null, which is what a plug-in that failed to open in SetUp
    // leaves here.
    if (one) CFRelease(one);
    if (two) CFRelease(two);
    for (const char* text : {kFactoryOne, kFactoryTwo, kFactoryElsewhere}) {
      CFUUIDRef factory = uuid(text);
      CFPlugInUnregisterFactory(factory);
      CFRelease(factory);
    }
  }

  // Constructed before SetUp and destroyed after TearDown, so it outlives both plug-in references.
  TemporaryRoot root;
  CFPlugInRef one = nullptr;
  CFPlugInRef two = nullptr;
};

TEST_F(PlugInRegistry, FindsTheFactoriesOfATypeInRegistrationOrder) {
  ASSERT_TRUE(one && two);
  CFUUIDRef type = uuid(kType);
  CFUUIDRef other = uuid(kOtherType);
  EXPECT_EQ(factoryTexts(CFPlugInFindFactoriesForPlugInType(type)),
            (std::vector<std::string>{kFactoryOne, kFactoryTwo, kFactoryElsewhere}));
  EXPECT_EQ(factoryTexts(CFPlugInFindFactoriesForPlugInTypeInPlugIn(type, two)),
            (std::vector<std::string>{kFactoryElsewhere}));
  // The first bundle gives this type a string where an array belongs, so no factory is attached.
  // The result is null, not an empty array.
  EXPECT_EQ(CFPlugInFindFactoriesForPlugInType(other), nullptr);
  EXPECT_EQ(CFPlugInFindFactoriesForPlugInTypeInPlugIn(type, nullptr), nullptr);
  // Both calls follow the Get rule, so nothing is released here.
  EXPECT_EQ(CFBundleGetPlugIn(CFPlugInGetBundle(one)), one);
  CFRelease(type);
  CFRelease(other);
}

TEST_F(PlugInRegistry, OpeningAPlugInTwiceRegistersNothingTwice) {
  CFURLRef url = folderURL("/Library/PlugIns/Two.bundle");
  CFPlugInRef again = CFPlugInCreate(kCFAllocatorDefault, url);
  CFRelease(url);
  // The second open returns the same object, but Create still hands out a reference of its own. It
  // is released below, apart from the one TearDown releases.
  EXPECT_EQ(again, two);
  CFUUIDRef type = uuid(kType);
  EXPECT_EQ(factoryTexts(CFPlugInFindFactoriesForPlugInTypeInPlugIn(type, two)).size(), 1u);
  CFRelease(type);
  CFRelease(again);
}

TEST_F(PlugInRegistry, AFactoryAnotherBundleRegisteredIsRefusedWithItsTypes) {
  // Claims the first bundle's factory for two types: kType, which that bundle also declares
  // properly, and kOtherType, which no other bundle attaches to a factory.
  root.write(
      "/Library/PlugIns/Copy.bundle/Contents/Info.plist",
      plistXML(std::string("<dict><key>CFPlugInFactories</key><dict>") + "<key>" + kFactoryOne +
               "</key><string>MakeCopy</string>" + "</dict><key>CFPlugInTypes</key><dict>" +
               "<key>" + kType + "</key><array><string>" + kFactoryOne + "</string></array>" +
               "<key>" + kOtherType + "</key><array><string>" + kFactoryOne + "</string></array>" +
               "</dict></dict>"));
  // Opening the fixture's bundles may already have logged something; only lines from opening the
  // copy should count.
  platform::corefoundation::clearLog();
  CFURLRef url = folderURL("/Library/PlugIns/Copy.bundle");
  CFPlugInRef copy = CFPlugInCreate(kCFAllocatorDefault, url);
  CFRelease(url);
  ASSERT_NE(copy, nullptr);

  const std::vector<std::string> lines = platform::corefoundation::logLines();
  // One line for the one refused factory, although two types name it.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(kFactoryOne), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("/Library/PlugIns/Copy.bundle"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("/Library/PlugIns/One.bundle"), std::string::npos) << lines[0];

  CFUUIDRef type = uuid(kType);
  CFUUIDRef other = uuid(kOtherType);
  EXPECT_EQ(CFPlugInFindFactoriesForPlugInTypeInPlugIn(type, copy), nullptr);
  // Attaching types by factory identifier alone would make the first bundle's factory appear here.
  EXPECT_EQ(CFPlugInFindFactoriesForPlugInType(other), nullptr)
      << "the copy's type is not attached to the first bundle's factory";
  EXPECT_EQ(factoryTexts(CFPlugInFindFactoriesForPlugInType(type)),
            (std::vector<std::string>{kFactoryOne, kFactoryTwo, kFactoryElsewhere}));
  CFRelease(type);
  CFRelease(other);
  CFRelease(copy);
}

// Serves two purposes: it holds the type the factory was given, and its address is the non-null
// "instance" the factory returns, so nothing has to be allocated or freed.
void* gSeenType = nullptr;
void* makeRecorded(CFAllocatorRef, CFUUIDRef typeID) {
  // Stored without a retain, so it may be compared only while the test still owns the type.
  gSeenType = const_cast<void*>(static_cast<const void*>(typeID));
  return &gSeenType;
}

TEST_F(PlugInRegistry, InstancesComeFromTheFactoryFunction) {
  CFUUIDRef type = uuid(kType);
  CFUUIDRef direct = uuid("0A0B0C0D-1111-4222-8333-444455556666");
  CFUUIDRef unknown = uuid("0A0B0C0D-1111-4222-8333-999999999999");
  CFUUIDRef factoryOne = uuid(kFactoryOne);

  EXPECT_TRUE(CFPlugInRegisterFactoryFunction(direct, makeRecorded));
  EXPECT_FALSE(CFPlugInRegisterFactoryFunction(direct, makeRecorded))
      << "a factory is registered once";
  EXPECT_EQ(CFPlugInInstanceCreate(kCFAllocatorDefault, direct, type), &gSeenType);
  // A pointer comparison: the factory must receive the very reference the caller passed.
  EXPECT_EQ(gSeenType, type);

  EXPECT_EQ(CFPlugInInstanceCreate(kCFAllocatorDefault, unknown, type), nullptr);
  // This factory is registered, but only with a function name from the property list, so creation
  // fails later than it does for the unknown identifier above.
  EXPECT_EQ(CFPlugInInstanceCreate(kCFAllocatorDefault, factoryOne, type), nullptr)
      << "the bundle has no executable to take the function from";

  EXPECT_TRUE(CFPlugInRegisterPlugInType(direct, type));
  // Registered after the bundles' three factories, so it comes last. Those three also keep the
  // vector from being empty, which back() requires.
  EXPECT_EQ(factoryTexts(CFPlugInFindFactoriesForPlugInType(type)).back(),
            "0A0B0C0D-1111-4222-8333-444455556666");
  EXPECT_TRUE(CFPlugInUnregisterPlugInType(direct, type));
  // The pair went with the first call, so a repeat reports false.
  EXPECT_FALSE(CFPlugInUnregisterPlugInType(direct, type));
  // TearDown does not know this identifier; left registered, it would still be there for later
  // tests in the process.
  EXPECT_TRUE(CFPlugInUnregisterFactory(direct));
  EXPECT_EQ(CFPlugInInstanceCreate(kCFAllocatorDefault, direct, type), nullptr);

  for (CFUUIDRef id : {type, direct, unknown, factoryOne}) CFRelease(id);
}

TEST_F(PlugInRegistry, InstanceCountsPairAddAndRemove) {
  CFUUIDRef factory = uuid(kFactoryOne);
  CFPlugInAddInstanceForFactory(factory);
  CFPlugInAddInstanceForFactory(factory);
  EXPECT_EQ(CFPlugInGetInstanceCountForFactory(factory), 2);
  CFPlugInRemoveInstanceForFactory(factory);
  CFPlugInRemoveInstanceForFactory(factory);
  // One removal more than there were additions: the count goes 2, 1, 0 and stays at 0.
  CFPlugInRemoveInstanceForFactory(factory);
  EXPECT_EQ(CFPlugInGetInstanceCountForFactory(factory), 0) << "never below zero";
  CFRelease(factory);
}

}  // namespace
