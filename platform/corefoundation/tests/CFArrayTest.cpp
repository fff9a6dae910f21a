/*
 * Exercises CFArray through its public calls: retain counts, index limits, searching, sorting,
 * applying a function and equality. Tests about order and position store small integers disguised
 * as pointers in arrays without callbacks, so results compare as plain lists. Tests about
 * ownership and equality use CF strings and numbers with kCFTypeArrayCallBacks. Each test builds
 * its own arrays and shares nothing with the others.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "CFTestSupport.h"

namespace {

// The result is a number in pointer form and must not be dereferenced, so it belongs only in
// arrays created with null callbacks; kCFTypeArrayCallBacks would treat it as a CF object.
const void* plain(intptr_t n) {
  return reinterpret_cast<const void*>(n);
}

std::vector<intptr_t> plainValues(CFArrayRef array) {
  std::vector<intptr_t> out;
  for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
    out.push_back(reinterpret_cast<intptr_t>(CFArrayGetValueAtIndex(array, i)));
  }
  return out;
}

// The capacity of 0 sets no limit on growth, and the null callbacks let the array store the
// numbers untouched.
Owned<CFMutableArrayRef> plainArray(std::initializer_list<intptr_t> values) {
  Owned<CFMutableArrayRef> array(CFArrayCreateMutable(kCFAllocatorDefault, 0, nullptr));
  for (intptr_t v : values) CFArrayAppendValue(array.get(), plain(v));
  return array;
}

// Follows the retain count through each way a value can enter or leave an array. The test's own
// reference accounts for 1 throughout, and each slot holding the value adds another.
TEST(CFArray_Retain, TypeCallBacksRetainWhileHeld) {
  Owned<CFStringRef> value = makeString("held");
  ASSERT_EQ(CFGetRetainCount(value.get()), 1);
  Owned<CFMutableArrayRef> array(
      CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
  CFArrayAppendValue(array.get(), value.get());
  CFArrayInsertValueAtIndex(array.get(), 0, value.get());
  // One reference of the test plus two slots, since the same value was stored twice.
  EXPECT_EQ(CFGetRetainCount(value.get()), 3);
  {
    Owned<CFArrayRef> copy(CFArrayCreateCopy(kCFAllocatorDefault, array.get()));
    // The copy retains its two elements for itself, so 3 becomes 5 until the scope ends and
    // releases them.
    EXPECT_EQ(CFGetRetainCount(value.get()), 5);
  }
  EXPECT_EQ(CFGetRetainCount(value.get()), 3);
  CFArrayRemoveValueAtIndex(array.get(), 0);
  EXPECT_EQ(CFGetRetainCount(value.get()), 2);

  Owned<CFStringRef> other = makeString("other");
  // Replacing releases the old value and retains the new one: value falls from 2 to 1 and other
  // rises from 1 to 2.
  CFArraySetValueAtIndex(array.get(), 0, other.get());
  EXPECT_EQ(CFGetRetainCount(value.get()), 1);
  EXPECT_EQ(CFGetRetainCount(other.get()), 2);
  CFArraySetValueAtIndex(array.get(), 0, other.get());  // replacing a value by itself keeps it
  EXPECT_EQ(CFGetRetainCount(other.get()), 2);

  CFArrayAppendValue(array.get(), value.get());
  CFArrayRemoveAllValues(array.get());
  EXPECT_EQ(CFGetRetainCount(value.get()), 1);
  EXPECT_EQ(CFGetRetainCount(other.get()), 1);

  CFArrayAppendValue(array.get(), value.get());
  // Destroying an array that still holds a value must release it too; so far only explicit
  // removals were tested.
  array.reset();
  EXPECT_EQ(CFGetRetainCount(value.get()), 1);
}

// Null callbacks mean neither retaining nor comparing by content. A CF string and a bare number
// can therefore share one array, and the caller must keep the string alive.
TEST(CFArray_Retain, NullCallBacksKeepPlainPointers) {
  Owned<CFStringRef> value = makeString("not retained");
  const void* values[] = {value.get(), plain(7)};
  Owned<CFArrayRef> array(CFArrayCreate(kCFAllocatorDefault, values, 2, nullptr));
  EXPECT_EQ(CFGetRetainCount(value.get()), 1);
  EXPECT_EQ(CFArrayGetValueAtIndex(array.get(), 1), plain(7));
  // Without an equal callback, an equal but distinct string is a different value.
  Owned<CFStringRef> twin = makeString("not retained");
  EXPECT_FALSE(CFArrayContainsValue(array.get(), CFRangeMake(0, 2), twin.get()));
  EXPECT_TRUE(CFArrayContainsValue(array.get(), CFRangeMake(0, 2), value.get()));
}

// One edit applied to a fresh {1, 2, 3}, with the contents expected afterwards.
struct IndexCase {
  const char* name;
  void (*edit)(CFMutableArrayRef);
  std::vector<intptr_t> expected;
};

// Insert and set accept indices from 0 to the count, where the count itself appends; remove stops
// one earlier. Anything outside leaves the array as it was. The range (2, 2) would end at 4 in an
// array of three, so nothing is appended, not even the one element inside it.
TEST(CFArray_Index, EditsInRangeAndIgnoresTheRest) {
  const IndexCase cases[] = {
      {"insert at front",
       [](CFMutableArrayRef a) { CFArrayInsertValueAtIndex(a, 0, plain(9)); },
       {9, 1, 2, 3}},
      {"insert at count appends",
       [](CFMutableArrayRef a) { CFArrayInsertValueAtIndex(a, 3, plain(9)); },
       {1, 2, 3, 9}},
      {"insert past count ignored",
       [](CFMutableArrayRef a) { CFArrayInsertValueAtIndex(a, 4, plain(9)); },
       {1, 2, 3}},
      {"insert at negative ignored",
       [](CFMutableArrayRef a) { CFArrayInsertValueAtIndex(a, -1, plain(9)); },
       {1, 2, 3}},
      {"set replaces",
       [](CFMutableArrayRef a) { CFArraySetValueAtIndex(a, 1, plain(9)); },
       {1, 9, 3}},
      {"set at count appends",
       [](CFMutableArrayRef a) { CFArraySetValueAtIndex(a, 3, plain(9)); },
       {1, 2, 3, 9}},
      {"set past count ignored",
       [](CFMutableArrayRef a) { CFArraySetValueAtIndex(a, 7, plain(9)); },
       {1, 2, 3}},
      {"remove", [](CFMutableArrayRef a) { CFArrayRemoveValueAtIndex(a, 0); }, {2, 3}},
      {"remove past end ignored",
       [](CFMutableArrayRef a) { CFArrayRemoveValueAtIndex(a, 3); },
       {1, 2, 3}},
      {"exchange", [](CFMutableArrayRef a) { CFArrayExchangeValuesAtIndices(a, 0, 2); }, {3, 2, 1}},
      {"append range of itself",
       [](CFMutableArrayRef a) { CFArrayAppendArray(a, a, CFRangeMake(1, 2)); },
       {1, 2, 3, 2, 3}},
      {"append bad range ignored",
       [](CFMutableArrayRef a) { CFArrayAppendArray(a, a, CFRangeMake(2, 2)); },
       {1, 2, 3}},
  };
  for (const IndexCase& c : cases) {
    // A new array for each case keeps one edit from affecting the next.
    Owned<CFMutableArrayRef> array = plainArray({1, 2, 3});
    c.edit(array.get());
    EXPECT_EQ(plainValues(array.get()), c.expected) << c.name;
  }
  Owned<CFMutableArrayRef> array = plainArray({1, 2, 3});
  EXPECT_EQ(CFArrayGetValueAtIndex(array.get(), 3), nullptr);
  EXPECT_EQ(CFArrayGetValueAtIndex(array.get(), -1), nullptr);
  // Filled with zeros first, so the checks below can only pass if the call wrote both slots.
  const void* out[2] = {plain(0), plain(0)};
  CFArrayGetValues(array.get(), CFRangeMake(1, 2), out);
  EXPECT_EQ(out[0], plain(2));
  EXPECT_EQ(out[1], plain(3));
}

TEST(CFArray_Search, UsesTheEqualCallBackWithinTheRange) {
  Owned<CFStringRef> a = makeString("a");
  Owned<CFStringRef> b = makeString("b");
  const void* values[] = {a.get(), b.get(), a.get()};
  Owned<CFArrayRef> array(CFArrayCreate(kCFAllocatorDefault, values, 3, &kCFTypeArrayCallBacks));
  // Equal to "a" but a separate object, so a match proves that the equal callback was used and not
  // the pointer.
  Owned<CFStringRef> twin = makeString("a");
  const struct {
    CFRange range;
    CFIndex firstIndex;
    CFIndex count;
  } cases[] = {
      {{0, 3}, 0, 2},
      {{1, 2}, 2, 1},
      {{1, 1}, kCFNotFound, 0},
      {{2, 5}, kCFNotFound, 0},
  };
  // Indices count from the start of the array, not of the range: in (1, 2) the match is at 2. The
  // range (2, 5) runs past the end and finds nothing, although index 2 holds an "a".
  for (const auto& c : cases) {
    EXPECT_EQ(CFArrayGetFirstIndexOfValue(array.get(), c.range, twin.get()), c.firstIndex);
    EXPECT_EQ(CFArrayGetCountOfValue(array.get(), c.range, twin.get()), c.count);
    EXPECT_EQ(bool(CFArrayContainsValue(array.get(), c.range, twin.get())),
              c.firstIndex != kCFNotFound);
  }
}

TEST(CFArray_Sort, SortsTheRangeStably) {
  Owned<CFMutableArrayRef> array = plainArray({50, 31, 42, 12, 21, 33});
  // Orders by tens only, so 31 and 33 keep their relative order.
  auto byTens = [](const void* x, const void* y, void*) -> CFComparisonResult {
    // Integer division drops the last digit: 31 and 33 both become 3 and compare as equal.
    const intptr_t a = reinterpret_cast<intptr_t>(x) / 10;
    const intptr_t b = reinterpret_cast<intptr_t>(y) / 10;
    return a < b ? kCFCompareLessThan : a > b ? kCFCompareGreaterThan : kCFCompareEqualTo;
  };
  // Starts at index 1, so 50 stays in front although it is the largest value.
  CFArraySortValues(array.get(), CFRangeMake(1, 5), byTens, nullptr);
  EXPECT_EQ(plainValues(array.get()), (std::vector<intptr_t>{50, 12, 21, 31, 33, 42}));

  // A comparator that is not an order may shuffle, but stays inside the array.
  auto chaotic = [](const void*, const void*, void* context) -> CFComparisonResult {
    int& calls = *static_cast<int*>(context);
    // Every third call answers "less", whatever the operands, so the answers contradict each
    // other.
    return ++calls % 3 == 0 ? kCFCompareLessThan : kCFCompareGreaterThan;
  };
  Owned<CFMutableArrayRef> many(CFArrayCreateMutable(kCFAllocatorDefault, 0, nullptr));
  for (intptr_t i = 0; i < 100; ++i) CFArrayAppendValue(many.get(), plain(i));
  int calls = 0;
  CFArraySortValues(many.get(), CFRangeMake(0, 100), chaotic, &calls);
  // The order is unpredictable here, so only the count is checked.
  EXPECT_EQ(CFArrayGetCount(many.get()), 100);
}

TEST(CFArray_Apply, VisitsTheRangeInOrder) {
  Owned<CFMutableArrayRef> array = plainArray({1, 2, 3, 4});
  std::vector<intptr_t> seen;
  // A lambda without captures converts to the C function pointer the call expects, so the vector
  // has to travel through the context argument.
  CFArrayApplyFunction(
      array.get(), CFRangeMake(1, 2),
      [](const void* value, void* context) {
        static_cast<std::vector<intptr_t>*>(context)->push_back(reinterpret_cast<intptr_t>(value));
      },
      &seen);
  EXPECT_EQ(seen, (std::vector<intptr_t>{2, 3}));
}

TEST(CFArray_Equality, ComparesElementWise) {
  Owned<CFStringRef> one = makeString("one");
  Owned<CFNumberRef> two = makeInt(2);
  const void* values[] = {one.get(), two.get()};
  Owned<CFArrayRef> a(CFArrayCreate(kCFAllocatorDefault, values, 2, &kCFTypeArrayCallBacks));
  // A mutable copy still equals its immutable source, and equal arrays must hash alike.
  Owned<CFMutableArrayRef> b(CFArrayCreateMutableCopy(kCFAllocatorDefault, 0, a.get()));
  EXPECT_TRUE(CFEqual(a.get(), b.get()));
  EXPECT_EQ(CFHash(a.get()), CFHash(b.get()));
  // The same elements in another order no longer compare equal.
  CFArrayExchangeValuesAtIndices(b.get(), 0, 1);
  EXPECT_FALSE(CFEqual(a.get(), b.get()));
  EXPECT_EQ(description(a.get()), "(one, 2)");
  EXPECT_EQ(CFGetTypeID(a.get()), CFArrayGetTypeID());

  // Changing an immutable array is ignored.
  CFArrayAppendValue(const_cast<CFMutableArrayRef>(a.get()), one.get());
  EXPECT_EQ(CFArrayGetCount(a.get()), 2);
}

}  // namespace
