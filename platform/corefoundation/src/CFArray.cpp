/*
 * Implements arrays as a vector of untyped pointers plus a copy of the callbacks that say how to
 * retain, release, compare and describe them. Values enter through retained() and are given back
 * through release(), so an array holds one reference per slot when its callbacks count references.
 * Readers resolve the handle with cf::array and mutators with mutableArray; a handle either one
 * turns down, or an index outside the array, gives null, 0, kCFNotFound or no effect. There is no
 * locking here.
 */
#include <algorithm>
#include <cstdio>

#include "CFArrayInternal.h"
#include "CFStringInternal.h"

const CFArrayCallBacks kCFTypeArrayCallBacks = {0, cf::retainValue, cf::releaseValue,
                                                CFCopyDescription, CFEqual};

namespace {

// Stands in when the caller passes no callbacks: pointers are stored without ownership and
// compared by identity, so they may be anything, even small integers.
const CFArrayCallBacks kPlainCallBacks = {0, nullptr, nullptr, nullptr, nullptr};

// The gate for the functions that change an array: an immutable one comes back as null, which they
// treat as nothing to do.
__CFArray* mutableArray(CFMutableArrayRef array) {
  __CFArray* a = cf::asMutable<__CFArray>(array, cf::kTypeArray);
  return a && a->isMutable ? a : nullptr;
}

}  // namespace

// The callbacks are copied, so the caller's structure need not outlive the call.
__CFArray::__CFArray(const CFArrayCallBacks* callBacks, bool isMutable)
    : Object(cf::kTypeArray),
      callBacks(callBacks ? *callBacks : kPlainCallBacks),
      isMutable(isMutable) {}

__CFArray::~__CFArray() {
  for (const void* value : values) release(value);
}

// Callers must store the result rather than the argument, since a retain callback may return a
// different pointer.
const void* __CFArray::retained(const void* value) const {
  return callBacks.retain ? callBacks.retain(kCFAllocatorDefault, value) : value;
}

void __CFArray::release(const void* value) const {
  if (callBacks.release) callBacks.release(kCFAllocatorDefault, value);
}

// Identity is tested first, so two null slots match without calling equal; a null against a
// non-null value does reach the callback.
bool __CFArray::same(const void* a, const void* b) const {
  return a == b || (callBacks.equal && callBacks.equal(a, b));
}

// The cast is unchecked, so the caller must already know that other is an array. Values are
// compared in order with this array's callbacks; the other's are not consulted.
bool __CFArray::equals(const Object& other) const {
  const auto& o = static_cast<const __CFArray&>(other);
  if (values.size() != o.values.size()) return false;
  for (size_t i = 0; i < values.size(); ++i) {
    if (!same(values[i], o.values[i])) return false;
  }
  return true;
}

std::string __CFArray::describe() const {
  std::string text = "(";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ", ";
    if (callBacks.copyDescription) {
      CFStringRef description = callBacks.copyDescription(values[i]);
      text += cf::stringUTF8(description);
      // copyDescription hands over a reference, which is dropped once its text has been appended.
      if (description) CFRelease(description);
    } else {
      char pointer[32];
      std::snprintf(pointer, sizeof pointer, "<%p>", values[i]);
      text += pointer;
    }
  }
  return text + ")";
}

CFTypeID CFArrayGetTypeID(void) {
  return cf::kTypeArray;
}

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex numValues,
                         const CFArrayCallBacks* callBacks) {
  if (numValues < 0 || (values == nullptr && numValues > 0)) return nullptr;
  auto* array = new __CFArray(callBacks, false);
  array->values.reserve(size_t(numValues));
  for (CFIndex i = 0; i < numValues; ++i) array->values.push_back(array->retained(values[i]));
  return array;
}

// Makes a new array even from an immutable one, retaining the values again under the same
// callbacks. An empty source works because CFArrayCreate accepts null values with a count of 0.
CFArrayRef CFArrayCreateCopy(CFAllocatorRef allocator, CFArrayRef theArray) {
  const __CFArray* a = cf::array(theArray);
  if (a == nullptr) return nullptr;
  return CFArrayCreate(allocator, const_cast<const void**>(a->values.data()),
                       CFIndex(a->values.size()), &a->callBacks);
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex, const CFArrayCallBacks* callBacks) {
  return new __CFArray(callBacks, true);
}

CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef, CFIndex, CFArrayRef theArray) {
  const __CFArray* a = cf::array(theArray);
  if (a == nullptr) return nullptr;
  auto* copy = new __CFArray(&a->callBacks, true);
  copy->values.reserve(a->values.size());
  for (const void* value : a->values) copy->values.push_back(copy->retained(value));
  return copy;
}

CFIndex CFArrayGetCount(CFArrayRef theArray) {
  const __CFArray* a = cf::array(theArray);
  return a ? CFIndex(a->values.size()) : 0;
}

// The value is not retained for the caller. Null can also mean that the slot itself holds null.
const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx) {
  const __CFArray* a = cf::array(theArray);
  if (a == nullptr || idx < 0 || idx >= CFIndex(a->values.size())) return nullptr;
  return a->values[size_t(idx)];
}

void CFArrayGetValues(CFArrayRef theArray, CFRange range, const void** values) {
  const __CFArray* a = cf::array(theArray);
  if (a == nullptr || values == nullptr || !cf::validRange(range, CFIndex(a->values.size())))
    return;
  std::copy_n(a->values.begin() + range.location, range.length, values);
}

// The answer counts from the start of the array, not of the range: with range {2, 3}, a match in
// the last slot searched gives 4.
CFIndex CFArrayGetFirstIndexOfValue(CFArrayRef theArray, CFRange range, const void* value) {
  const __CFArray* a = cf::array(theArray);
  if (a == nullptr || !cf::validRange(range, CFIndex(a->values.size()))) return kCFNotFound;
  for (CFIndex i = range.location; i < range.location + range.length; ++i) {
    if (a->same(a->values[size_t(i)], value)) return i;
  }
  return kCFNotFound;
}

Boolean CFArrayContainsValue(CFArrayRef theArray, CFRange range, const void* value) {
  return CFArrayGetFirstIndexOfValue(theArray, range, value) != kCFNotFound;
}

CFIndex CFArrayGetCountOfValue(CFArrayRef theArray, CFRange range, const void* value) {
  const __CFArray* a = cf::array(theArray);
  if (a == nullptr || !cf::validRange(range, CFIndex(a->values.size()))) return 0;
  CFIndex count = 0;
  for (CFIndex i = range.location; i < range.location + range.length; ++i) {
    if (a->same(a->values[size_t(i)], value)) ++count;
  }
  return count;
}

void CFArrayApplyFunction(CFArrayRef theArray, CFRange range, CFArrayApplierFunction applier,
                          void* context) {
  const __CFArray* a = cf::array(theArray);
  if (a == nullptr || applier == nullptr || !cf::validRange(range, CFIndex(a->values.size()))) {
    return;
  }
  // Re-checks the count each time in case the applier changes the array.
  for (CFIndex i = range.location;
       i < range.location + range.length && i < CFIndex(a->values.size()); ++i) {
    // If the applier removes the value it was given, the next one moves into slot i and is
    // skipped.
    applier(a->values[size_t(i)], context);
  }
}

void CFArrayAppendValue(CFMutableArrayRef theArray, const void* value) {
  if (__CFArray* a = mutableArray(theArray)) a->values.push_back(a->retained(value));
}

void CFArrayInsertValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, const void* value) {
  __CFArray* a = mutableArray(theArray);
  // An index equal to the count is allowed and appends.
  if (a == nullptr || idx < 0 || idx > CFIndex(a->values.size())) return;
  a->values.insert(a->values.begin() + idx, a->retained(value));
}

void CFArraySetValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, const void* value) {
  __CFArray* a = mutableArray(theArray);
  if (a == nullptr || idx < 0 || idx > CFIndex(a->values.size())) return;
  if (idx == CFIndex(a->values.size())) {
    a->values.push_back(a->retained(value));
    return;
  }
  const void* old = a->values[size_t(idx)];
  // The new value is retained before the old one is released. If both are the same object and the
  // array holds its last reference, the other order would destroy it before it was stored.
  a->values[size_t(idx)] = a->retained(value);
  a->release(old);
}

void CFArrayRemoveValueAtIndex(CFMutableArrayRef theArray, CFIndex idx) {
  __CFArray* a = mutableArray(theArray);
  if (a == nullptr || idx < 0 || idx >= CFIndex(a->values.size())) return;
  const void* old = a->values[size_t(idx)];
  // The slot goes before the release, because releasing may run code that reads this array and
  // must not find the dead pointer.
  a->values.erase(a->values.begin() + idx);
  a->release(old);
}

void CFArrayRemoveAllValues(CFMutableArrayRef theArray) {
  __CFArray* a = mutableArray(theArray);
  if (a == nullptr) return;
  // Empties the array before any release, so code run by a release callback sees no values rather
  // than half-released ones.
  const std::vector<const void*> old = std::move(a->values);
  a->values.clear();
  for (const void* value : old) a->release(value);
}

void CFArrayExchangeValuesAtIndices(CFMutableArrayRef theArray, CFIndex idx1, CFIndex idx2) {
  __CFArray* a = mutableArray(theArray);
  const CFIndex count = a ? CFIndex(a->values.size()) : 0;
  if (a == nullptr || idx1 < 0 || idx2 < 0 || idx1 >= count || idx2 >= count) return;
  // Both references stay in the array, so nothing is retained or released.
  std::swap(a->values[size_t(idx1)], a->values[size_t(idx2)]);
}

void CFArraySortValues(CFMutableArrayRef theArray, CFRange range, CFComparatorFunction comparator,
                       void* context) {
  __CFArray* a = mutableArray(theArray);
  if (a == nullptr || comparator == nullptr || !cf::validRange(range, CFIndex(a->values.size()))) {
    return;
  }
  // stable_sort stays inside the range even for an inconsistent comparator.
  auto first = a->values.begin() + range.location;
  // Values that do not compare as less keep their order. The comparator must not add or remove
  // values here, since that would invalidate the iterators being sorted.
  std::stable_sort(first, first + range.length, [&](const void* x, const void* y) {
    return comparator(x, y, context) == kCFCompareLessThan;
  });
}

void CFArrayAppendArray(CFMutableArrayRef theArray, CFArrayRef otherArray, CFRange otherRange) {
  __CFArray* a = mutableArray(theArray);
  const __CFArray* other = cf::array(otherArray);
  if (a == nullptr || other == nullptr ||
      !cf::validRange(otherRange, CFIndex(other->values.size()))) {
    return;
  }
  // Copied first because both arguments may be the same array, whose growth would invalidate
  // iterators into it: appending {0, 2} of (a, b) to itself gives (a, b, a, b).
  const std::vector<const void*> tail(
      other->values.begin() + otherRange.location,
      other->values.begin() + otherRange.location + otherRange.length);
  // Retained with the destination's callbacks, which are also the ones that will release them.
  for (const void* value : tail) a->values.push_back(a->retained(value));
}
