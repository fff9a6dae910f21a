/*
 * Exercises dictionaries through the C interface: key lookup, retain counts, the editing calls,
 * listing order and equality. Most tests start from an empty mutable dictionary that retains its
 * entries and compares keys by value; others pass null or copying callbacks to show how the
 * callbacks change that. Objects sit in Owned handles that give up their reference at the end of
 * the scope or on reset, and the expected retain counts depend on that. Helpers turn keys and
 * whole dictionaries into text for comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFTestSupport.h"

namespace {

// A capacity of 0 sets no limit. The standard callbacks retain keys and values and find keys by
// CFHash and CFEqual, not by address.
Owned<CFMutableDictionaryRef> typeDictionary() {
  return Owned<CFMutableDictionaryRef>(CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
}

// Keys must be strings, since the cast is not checked. The vector is sized first because the call
// writes one pointer per entry, and the null argument skips the values. The pointers are borrowed
// from the dictionary, so their text is copied out at once.
std::vector<std::string> keysOf(CFDictionaryRef dict) {
  std::vector<const void*> keys(size_t(CFDictionaryGetCount(dict)));
  CFDictionaryGetKeysAndValues(dict, keys.data(), nullptr);
  std::vector<std::string> out;
  for (const void* key : keys) out.push_back(utf8(CFStringRef(key)));
  return out;
}

TEST(CFDictionary_Keys, EqualStringsFindTheSameEntry) {
  Owned<CFMutableDictionaryRef> dict = typeDictionary();
  Owned<CFNumberRef> one = makeInt(1);
  CFDictionarySetValue(dict.get(), CFSTR("VendorID"), one.get());

  // Three more strings with the same text, made whole, in two pieces and from Latin-1. They are
  // found only if hash and equality depend on the characters and not on how the string was made or
  // stored.
  Owned<CFStringRef> created = makeString("VendorID");
  Owned<CFMutableStringRef> built(CFStringCreateMutable(kCFAllocatorDefault, 0));
  CFStringAppendCString(built.get(), "Vendor", kCFStringEncodingUTF8);
  CFStringAppendCString(built.get(), "ID", kCFStringEncodingUTF8);
  Owned<CFStringRef> fromLatin1(
      CFStringCreateWithCString(kCFAllocatorDefault, "VendorID", kCFStringEncodingISOLatin1));
  for (CFStringRef key :
       {CFStringRef(created.get()), CFStringRef(built.get()), CFStringRef(fromLatin1.get())}) {
    // Compares addresses: the dictionary hands back the very object that was stored, not an equal
    // copy.
    EXPECT_EQ(CFDictionaryGetValue(dict.get(), key), one.get());
    EXPECT_TRUE(CFDictionaryContainsKey(dict.get(), key));
  }
  // Setting through a different but equal key object replaces the value, so the count stays 1. The
  // lowercase lookup then shows that case matters.
  CFDictionarySetValue(dict.get(), created.get(), kCFBooleanTrue);
  EXPECT_EQ(CFDictionaryGetCount(dict.get()), 1);
  EXPECT_EQ(CFDictionaryGetValue(dict.get(), CFSTR("VendorID")), kCFBooleanTrue);
  EXPECT_EQ(CFDictionaryGetValue(dict.get(), CFSTR("vendorid")), nullptr);

  // Numbers are keys by value too, whatever their type.
  Owned<CFNumberRef> real = makeDouble(1.0);
  // Stored under the integer 1 and looked up with the double 1.0, which works only if equal
  // numbers of different types hash alike. The check compares addresses and so relies on both "x"
  // literals being one constant object.
  CFDictionarySetValue(dict.get(), one.get(), CFSTR("x"));
  EXPECT_EQ(CFDictionaryGetValue(dict.get(), real.get()), CFSTR("x"));
}

TEST(CFDictionary_Keys, NullCallBacksUsePointerIdentity) {
  Owned<CFStringRef> a = makeString("same");
  Owned<CFStringRef> b = makeString("same");
  Owned<CFMutableDictionaryRef> dict(
      CFDictionaryCreateMutable(kCFAllocatorDefault, 0, nullptr, nullptr));
  // The values are small integers cast to pointers, not objects. With null value callbacks the
  // dictionary must store them without retaining them, as a retain would follow a bad address.
  CFDictionarySetValue(dict.get(), a.get(), reinterpret_cast<const void*>(1));
  CFDictionarySetValue(dict.get(), b.get(), reinterpret_cast<const void*>(2));
  EXPECT_EQ(CFDictionaryGetCount(dict.get()), 2);
  // The key was not retained, so it has to outlive the dictionary. Here it does, because locals
  // are destroyed in reverse order of declaration.
  EXPECT_EQ(CFGetRetainCount(a.get()), 1);
  EXPECT_EQ(CFDictionaryGetValue(dict.get(), b.get()), reinterpret_cast<const void*>(2));
}

TEST(CFDictionary_Keys, CopyStringCallBacksSnapshotMutableKeys) {
  Owned<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(kCFAllocatorDefault, 0,
                                                               &kCFCopyStringDictionaryKeyCallBacks,
                                                               &kCFTypeDictionaryValueCallBacks));
  Owned<CFMutableStringRef> key(CFStringCreateMutable(kCFAllocatorDefault, 0));
  CFStringAppendCString(key.get(), "before", kCFStringEncodingUTF8);
  CFDictionarySetValue(dict.get(), key.get(), kCFBooleanTrue);
  // Changes the caller's string to "before-after" once it is in use as a key. The entry is still
  // found under "before", because the key callback copied the string on insertion.
  CFStringAppendCString(key.get(), "-after", kCFStringEncodingUTF8);
  EXPECT_EQ(CFDictionaryGetValue(dict.get(), CFSTR("before")), kCFBooleanTrue);
  EXPECT_EQ(CFDictionaryGetValue(dict.get(), key.get()), nullptr);
  // The dictionary holds only its copy, so the original has just the test's reference.
  EXPECT_EQ(CFGetRetainCount(key.get()), 1);
}

TEST(CFDictionary_Retain, HoldsKeysAndValuesUntilRemoved) {
  Owned<CFStringRef> key = makeString("key");
  Owned<CFStringRef> first = makeString("first");
  Owned<CFStringRef> second = makeString("second");
  Owned<CFMutableDictionaryRef> dict = typeDictionary();
  CFDictionarySetValue(dict.get(), key.get(), first.get());
  // One reference belongs to the test and one to the dictionary.
  EXPECT_EQ(CFGetRetainCount(key.get()), 2);
  EXPECT_EQ(CFGetRetainCount(first.get()), 2);

  // Replacing a value releases the old one and retains the new one, while the stored key stays as
  // it was and keeps its count of 2.
  CFDictionarySetValue(dict.get(), key.get(), second.get());
  EXPECT_EQ(CFGetRetainCount(first.get()), 1);
  EXPECT_EQ(CFGetRetainCount(second.get()), 2);
  EXPECT_EQ(CFGetRetainCount(key.get()), 2);
  {
    // The copy adds its own reference to the value, the third. The inner block ends its life
    // before the removal below; otherwise the counts there would be 2 and not 1.
    Owned<CFDictionaryRef> copy(CFDictionaryCreateCopy(kCFAllocatorDefault, dict.get()));
    EXPECT_EQ(CFGetRetainCount(second.get()), 3);
  }
  CFDictionaryRemoveValue(dict.get(), key.get());
  EXPECT_EQ(CFGetRetainCount(key.get()), 1);
  EXPECT_EQ(CFGetRetainCount(second.get()), 1);

  // Filled again so that the entry is released by destroying the dictionary, not by removing it.
  CFDictionarySetValue(dict.get(), key.get(), first.get());
  dict.reset();
  EXPECT_EQ(CFGetRetainCount(key.get()), 1);
  EXPECT_EQ(CFGetRetainCount(first.get()), 1);
}

TEST(CFDictionary_Edit, AddSetAndReplaceFollowPresence) {
  // Each edit call tries to store "v" in a dictionary that holds just "old" = "o". Add writes only
  // absent keys, replace only present ones, and set writes both.
  const struct {
    const char* name;
    void (*edit)(CFMutableDictionaryRef, const void* key, const void* value);
    const char* key;
    const char* expected;  // the value of the key afterwards, "-" when absent
  } cases[] = {
      {"add new", CFDictionaryAddValue, "new", "v"},
      {"add existing keeps the old", CFDictionaryAddValue, "old", "o"},
      {"set new", CFDictionarySetValue, "new", "v"},
      {"set existing", CFDictionarySetValue, "old", "v"},
      {"replace new does nothing", CFDictionaryReplaceValue, "new", "-"},
      {"replace existing", CFDictionaryReplaceValue, "old", "v"},
  };
  for (const auto& c : cases) {
    Owned<CFMutableDictionaryRef> dict = typeDictionary();
    CFDictionarySetValue(dict.get(), CFSTR("old"), CFSTR("o"));
    Owned<CFStringRef> key = makeString(c.key);
    c.edit(dict.get(), key.get(), CFSTR("v"));
    const void* value = nullptr;
    // The return value tells presence, so the value is read only when the key was found.
    const bool present = CFDictionaryGetValueIfPresent(dict.get(), key.get(), &value);
    EXPECT_EQ(present ? utf8(CFStringRef(value)) : "-", c.expected) << c.name;
  }
}

TEST(CFDictionary_Edit, ManyKeysSurviveGrowthAndRemoval) {
  Owned<CFMutableDictionaryRef> dict = typeDictionary();
  for (int i = 0; i < 1000; ++i) {
    // Both handles end with each pass, leaving the dictionary with the only references to its
    // entries.
    Owned<CFNumberRef> key = makeInt(i);
    Owned<CFNumberRef> value = makeInt(i * 10);
    CFDictionarySetValue(dict.get(), key.get(), value.get());
  }
  // The temporary number lives until the end of the full statement, so its pointer stays valid
  // during the call. Lookup works with a new object because numbers match by value.
  for (int i = 0; i < 1000; i += 2) CFDictionaryRemoveValue(dict.get(), makeInt(i).get());
  ASSERT_EQ(CFDictionaryGetCount(dict.get()), 500);
  for (int i = 0; i < 1000; ++i) {
    const void* value = nullptr;
    const bool present = CFDictionaryGetValueIfPresent(dict.get(), makeInt(i).get(), &value);
    // The even keys are gone and the 500 odd ones remain: 7 must still give 70, while 8 must be
    // absent.
    ASSERT_EQ(present, i % 2 == 1) << i;
    if (present) {
      long long stored = 0;
      CFNumberGetValue(CFNumberRef(value), kCFNumberLongLongType, &stored);
      EXPECT_EQ(stored, i * 10LL);
    }
  }
  CFDictionaryRemoveAllValues(dict.get());
  EXPECT_EQ(CFDictionaryGetCount(dict.get()), 0);
  EXPECT_EQ(CFDictionaryGetValue(dict.get(), makeInt(1).get()), nullptr);
}

TEST(CFDictionary_Order, ListsEntriesInInsertionOrder) {
  Owned<CFMutableDictionaryRef> dict = typeDictionary();
  for (const char* key : {"zeta", "alpha", "mid", "beta"}) {
    CFDictionarySetValue(dict.get(), makeString(key).get(), kCFBooleanTrue);
  }
  // Starts as zeta, alpha, mid, beta. Removing alpha closes the gap, setting zeta again keeps its
  // place and changes only its value, and alpha then returns as a new entry at the end: zeta, mid,
  // beta, alpha.
  CFDictionaryRemoveValue(dict.get(), CFSTR("alpha"));
  CFDictionarySetValue(dict.get(), CFSTR("zeta"), kCFBooleanFalse);
  CFDictionarySetValue(dict.get(), CFSTR("alpha"), kCFBooleanFalse);
  EXPECT_EQ(keysOf(dict.get()), (std::vector<std::string>{"zeta", "mid", "beta", "alpha"}));

  std::vector<std::string> applied;
  // The lambda captures nothing, so it converts to a plain C function pointer; the vector reaches
  // it through the context argument.
  CFDictionaryApplyFunction(
      dict.get(),
      [](const void* key, const void*, void* context) {
        static_cast<std::vector<std::string>*>(context)->push_back(utf8(CFStringRef(key)));
      },
      &applied);
  EXPECT_EQ(applied, keysOf(dict.get()));
  EXPECT_EQ(description(dict.get()), "{zeta = false; mid = true; beta = true; alpha = false}");
}

TEST(CFDictionary_Equality, IgnoresOrderAndComparesValues) {
  // The same two pairs in both orders, so that insertion order is the only difference between the
  // dictionaries.
  const void* keys[] = {CFSTR("a"), CFSTR("b")};
  const void* values[] = {CFSTR("1"), CFSTR("2")};
  const void* reversedKeys[] = {CFSTR("b"), CFSTR("a")};
  const void* reversedValues[] = {CFSTR("2"), CFSTR("1")};
  Owned<CFDictionaryRef> a(CFDictionaryCreate(kCFAllocatorDefault, keys, values, 2,
                                              &kCFTypeDictionaryKeyCallBacks,
                                              &kCFTypeDictionaryValueCallBacks));
  Owned<CFDictionaryRef> b(CFDictionaryCreate(kCFAllocatorDefault, reversedKeys, reversedValues, 2,
                                              &kCFTypeDictionaryKeyCallBacks,
                                              &kCFTypeDictionaryValueCallBacks));
  EXPECT_TRUE(CFEqual(a.get(), b.get()));
  // Equal dictionaries must hash alike, so the hash may not depend on entry order.
  EXPECT_EQ(CFHash(a.get()), CFHash(b.get()));
  // The edit goes to a mutable copy, and the original must not gain the value "3".
  Owned<CFMutableDictionaryRef> c(CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, a.get()));
  CFDictionarySetValue(c.get(), CFSTR("b"), CFSTR("3"));
  EXPECT_FALSE(CFEqual(a.get(), c.get()));
  EXPECT_TRUE(CFDictionaryContainsValue(c.get(), CFSTR("3")));
  EXPECT_FALSE(CFDictionaryContainsValue(a.get(), CFSTR("3")));

  // Changing an immutable dictionary is ignored.
  CFDictionarySetValue(const_cast<CFMutableDictionaryRef>(a.get()), CFSTR("c"), CFSTR("4"));
  EXPECT_EQ(CFDictionaryGetCount(a.get()), 2);
  EXPECT_EQ(CFGetTypeID(a.get()), CFDictionaryGetTypeID());

  // A key given twice keeps the later value.
  const void* twiceKeys[] = {CFSTR("k"), CFSTR("k")};
  // Reuses the values array, so "k" is given "1" and then "2"; one entry with "2" must remain.
  Owned<CFDictionaryRef> twice(CFDictionaryCreate(kCFAllocatorDefault, twiceKeys, values, 2,
                                                  &kCFTypeDictionaryKeyCallBacks,
                                                  &kCFTypeDictionaryValueCallBacks));
  EXPECT_EQ(CFDictionaryGetCount(twice.get()), 1);
  EXPECT_EQ(CFDictionaryGetValue(twice.get(), CFSTR("k")), CFSTR("2"));
}

}  // namespace
