/*
 * Exercises preference reading, setting and saving against property-list files under a temporary
 * root, which each test creates first. An app-level read tries the current user's file and then
 * the one shared by any user, while a value that was set is visible at once but reaches the file
 * only on synchronize. The tests also cover files that cannot be parsed, values that cannot be
 * saved, typed getters and domain names that must not become paths. Where the stored result
 * matters, they parse the file again instead of asking the preferences calls.
 */
#include <CoreFoundation/CoreFoundation.h>
#include <PlatformCoreFoundation/CoreFoundationLog.h>
#include <gtest/gtest.h>

#include "TemporaryRoot.h"

namespace {

const CFStringRef kDomain = CFSTR("com.velmor.driver.USBAudio");
// The file name is the domain followed by ".plist"; the leading "~" marks the current user's copy,
// as opposed to the shared one below.
const std::string kUserFile = "~/Library/Preferences/com.velmor.driver.USBAudio.plist";
const std::string kAnyUserFile = "/Library/Preferences/com.velmor.driver.USBAudio.plist";

std::string stringValue(CFStringRef key, CFStringRef domain = kDomain) {
  CFPropertyListRef value = CFPreferencesCopyAppValue(key, domain);
  std::string result = value && CFGetTypeID(value) == CFStringGetTypeID()
                           ? utf8(static_cast<CFStringRef>(value))
                           : "<none>";
  if (value) CFRelease(value);
  return result;
}

// The caller owns the result. A file that does not exist reads as "", which parses to null, so
// check for null before using it.
CFPropertyListRef readFile(const TemporaryRoot& root, const std::string& systemPath) {
  std::string bytes = root.read(systemPath);
  CFDataRef data = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes.data()),
                                CFIndex(bytes.size()));
  CFPropertyListRef plist = CFPropertyListCreateWithData(
      kCFAllocatorDefault, data, kCFPropertyListImmutable, nullptr, nullptr);
  CFRelease(data);
  return plist;
}

TEST(CFPreferences_AppValue, CurrentUserComesBeforeAnyUser) {
  TemporaryRoot root;
  root.write(kAnyUserFile, plistXML("<dict><key>version</key><string>3.1.6</string>"
                                    "<key>CopyrightYear</key><string>2026</string></dict>"));
  root.write(kUserFile, plistXML("<dict><key>version</key><string>3.2.0</string></dict>"));
  EXPECT_EQ(stringValue(CFSTR("version")), "3.2.0");
  EXPECT_EQ(stringValue(CFSTR("CopyrightYear")), "2026");
  EXPECT_EQ(stringValue(CFSTR("missing")), "<none>");

  // Files are read when asked: a change made by another program is seen at once.
  root.write(kUserFile, plistXML("<dict><key>version</key><string>3.3.0</string></dict>"));
  EXPECT_EQ(stringValue(CFSTR("version")), "3.3.0");
}

TEST(CFPreferences_AppValue, SetIsKeptUntilSynchronizedThenWritten) {
  TemporaryRoot root;
  CFPreferencesSetAppValue(CFSTR("BulkModels"), CFSTR("QK20"), kDomain);
  EXPECT_EQ(stringValue(CFSTR("BulkModels")), "QK20");
  // Nothing has been written yet, although the value can already be read back.
  EXPECT_EQ(root.read(kUserFile), "");

  ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));
  CFPropertyListRef stored = readFile(root, kUserFile);
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(
      CFEqual(CFDictionaryGetValue(static_cast<CFDictionaryRef>(stored), CFSTR("BulkModels")),
              CFSTR("QK20")));
  CFRelease(stored);

  // A null value removes the key. The removal is pending like any other change until the
  // synchronize below.
  CFPreferencesSetAppValue(CFSTR("BulkModels"), nullptr, kDomain);
  EXPECT_EQ(stringValue(CFSTR("BulkModels")), "<none>");
  ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));
  CFArrayRef keys =
      CFPreferencesCopyKeyList(kDomain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
  // With its last key gone, the domain gives a null list, not an empty array.
  EXPECT_EQ(keys, nullptr);
}

TEST(CFPreferences_AnyUser, DomainsAreKeptApart) {
  TemporaryRoot root;
  CFPreferencesSetValue(CFSTR("version"), CFSTR("1.0"), kDomain, kCFPreferencesAnyUser,
                        kCFPreferencesAnyHost);
  ASSERT_TRUE(CFPreferencesSynchronize(kDomain, kCFPreferencesAnyUser, kCFPreferencesAnyHost));
  EXPECT_NE(root.read(kAnyUserFile), "");
  EXPECT_EQ(root.read(kUserFile), "");
  // Naming one user looks in that place only. The app-level read below searches on and finds the
  // shared value.
  CFPropertyListRef value = CFPreferencesCopyValue(
      CFSTR("version"), kDomain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
  EXPECT_EQ(value, nullptr);
  EXPECT_EQ(stringValue(CFSTR("version")), "1.0") << "the app value falls back to any user";
}

TEST(CFPreferences_Damaged, AMalformedFileReadsAsNothingAndIsNotReplaced) {
  TemporaryRoot root;
  // Begins like a real property list but stops after a key, so it cannot be parsed.
  const std::string garbage = "<?xml version=\"1.0\"?><plist><dict><key>version</key>";
  root.write(kUserFile, garbage);
  EXPECT_EQ(stringValue(CFSTR("version")), "<none>");
  CFPreferencesSetAppValue(CFSTR("version"), CFSTR("2.0"), kDomain);
  EXPECT_FALSE(CFPreferencesAppSynchronize(kDomain));
  // Writing would have replaced content that could not be read, so the save has to fail and leave
  // every byte alone.
  EXPECT_EQ(root.read(kUserFile), garbage);
  EXPECT_EQ(stringValue(CFSTR("version")), "2.0") << "the unsaved value is kept";
}

TEST(CFPreferences_Unsavable, AValueThatCannotBeSavedIsRefusedAndLaterSavesKeepWorking) {
  TemporaryRoot root;
  // 1e12 seconds is roughly 31,700 years after 2001.
  Owned<CFDateRef> farFuture(CFDateCreate(kCFAllocatorDefault, 1e12));
  // The length is given because a string built from the bare literal would stop at the zero
  // character.
  Owned<CFStringRef> zero = makeString(std::string("a\0b", 3));
  Owned<CFUUIDRef> uuid(CFUUIDCreate(kCFAllocatorDefault));
  const void* items[] = {CFSTR("ok"), uuid.get()};
  // The valid item comes first, so a check that looks only at the container or its first item
  // would let this through.
  Owned<CFArrayRef> holdsUUID(CFArrayCreate(kCFAllocatorDefault, items, 2, &kCFTypeArrayCallBacks));
  // The rows borrow their pointers, so the Owned objects above must outlive the loop.
  const struct {
    const char* name;
    CFStringRef key;
    CFTypeRef value;
  } cases[] = {
      {"date out of range", CFSTR("When"), farFuture.get()},
      {"string holding U+0000", CFSTR("Name"), zero.get()},
      {"not a property-list object", CFSTR("Id"), uuid.get()},
      {"array holding one", CFSTR("List"), holdsUUID.get()},
      {"key holding U+0000", zero.get(), CFSTR("value")},
  };
  // The second case tries to overwrite this key; a refused value must leave the earlier one in
  // place.
  CFPreferencesSetAppValue(CFSTR("Name"), CFSTR("kept"), kDomain);
  for (const auto& c : cases) {
    platform::corefoundation::clearLog();
    CFPreferencesSetAppValue(c.key, c.value, kDomain);
    // Exactly one line per refused value, which is why the log is cleared in each round.
    EXPECT_EQ(platform::corefoundation::logLines().size(), 1u) << c.name;
    EXPECT_EQ(stringValue(CFSTR("Name")), "kept") << c.name;

    // Different text for each case, so a file left over from the round before cannot pass the
    // check.
    Owned<CFStringRef> later = makeString(std::string("after ") + c.name);
    CFPreferencesSetAppValue(CFSTR("Later"), later.get(), kDomain);
    ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain)) << c.name;
    Owned<CFTypeRef> stored(readFile(root, kUserFile));
    ASSERT_NE(stored, nullptr) << c.name;
    EXPECT_TRUE(
        CFEqual(CFDictionaryGetValue(CFDictionaryRef(stored.get()), CFSTR("Later")), later.get()))
        << c.name;
    CFTypeRef kept = CFDictionaryGetValue(CFDictionaryRef(stored.get()), c.key);
    // Compares key pointers, relying on equal CFSTR literals in one source file being the same
    // object. Only the "Name" row has an earlier value to find; the other keys must be absent from
    // the file.
    EXPECT_EQ(kept ? description(kept) : "<none>", c.key == CFSTR("Name") ? "kept" : "<none>")
        << c.name;
  }

  // What is set is a copy: changing the caller's array afterwards cannot spoil the save.
  Owned<CFMutableArrayRef> list(
      CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
  CFArrayAppendValue(list.get(), CFSTR("first"));
  CFPreferencesSetAppValue(CFSTR("List"), list.get(), kDomain);
  CFArrayAppendValue(list.get(), uuid.get());
  EXPECT_TRUE(CFPreferencesAppSynchronize(kDomain));
}

TEST(CFPreferences_Typed, IntegerAndBooleanValues) {
  TemporaryRoot root;
  root.write(
      kAnyUserFile,
      plistXML("<dict><key>count</key><integer>7</integer><key>on</key><true/>"
               "<key>zero</key><integer>0</integer><key>name</key><string>x</string></dict>"));
  // For a value that does not convert, the expected result is 0 or false together with a cleared
  // valid flag.
  struct Case {
    const char* key;
    CFIndex integer;
    bool integerValid;
    bool boolean;
    bool booleanValid;
  };
  // "zero" shows why the flag matters: its boolean is false but valid, while "name" is false
  // because the text "x" does not convert. A boolean is not accepted as an integer, so "on" gives
  // 0 and invalid.
  const Case cases[] = {
      {"count", 7, true, true, true},      {"zero", 0, true, false, true},
      {"on", 0, false, true, true},        {"name", 0, false, false, false},
      {"missing", 0, false, false, false},
  };
  for (const Case& c : cases) {
    CFStringRef key = CFStringCreateWithCString(kCFAllocatorDefault, c.key, kCFStringEncodingUTF8);
    // Starts as the opposite of the expected answer, so a getter that never writes the flag fails
    // the test.
    Boolean valid = !c.integerValid;
    EXPECT_EQ(CFPreferencesGetAppIntegerValue(key, kDomain, &valid), c.integer) << c.key;
    EXPECT_EQ(bool(valid), c.integerValid) << c.key;
    valid = !c.booleanValid;
    EXPECT_EQ(bool(CFPreferencesGetAppBooleanValue(key, kDomain, &valid)), c.boolean) << c.key;
    EXPECT_EQ(bool(valid), c.booleanValid) << c.key;
    CFRelease(key);
  }
}

TEST(CFPreferences_Domains, UnsafeOrUnkeptDomainsTouchNoFile) {
  TemporaryRoot root;
  // The domain becomes part of a file name, so separators, ".." and an empty name could point
  // somewhere other than a preferences file.
  const CFStringRef unsafe[] = {CFSTR("../escape"), CFSTR("a/b"), CFSTR(".."), CFSTR("")};
  for (CFStringRef domain : unsafe) {
    CFPreferencesSetAppValue(CFSTR("k"), CFSTR("v"), domain);
    EXPECT_FALSE(CFPreferencesAppSynchronize(domain)) << utf8(domain);
    // The value is dropped altogether, unlike one set over a damaged file, which stays readable
    // after the failed save.
    EXPECT_EQ(stringValue(CFSTR("k"), domain), "<none>");
  }
  // Only the current user and any user are kept, so another user's name must report failure.
  EXPECT_FALSE(CFPreferencesSynchronize(kDomain, CFSTR("someone"), kCFPreferencesAnyHost));
  EXPECT_EQ(CFPreferencesCopyValue(CFSTR("k"), kDomain, kCFPreferencesCurrentUser,
                                   kCFPreferencesCurrentHost),
            nullptr);

  // Keep this step last: the checks above depend on the temporary root.
  platform::setSimulatedRoot("");
  CFPreferencesSetAppValue(CFSTR("k"), CFSTR("v"), kDomain);
  EXPECT_FALSE(CFPreferencesAppSynchronize(kDomain)) << "no root: nothing is written";
}

}  // namespace
