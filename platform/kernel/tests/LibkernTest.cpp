/*
 * Checks libkern's object and atomic primitives through GoogleTest. One table of cases puts a
 * counted object into a collection, changes that collection and compares the reference count and
 * the moment of destruction with what the case declares; a second table runs one atomic operation
 * on a pair of words and compares its answer and both words afterwards. The remaining tests cover
 * array growth, casting by class and the bit width of numbers. The retain cases share one static
 * counter, which has to be reset before each run.
 */
#include <gtest/gtest.h>
#include <libkern/OSAtomic.h>
#include <libkern/c++/OSArray.h>
#include <libkern/c++/OSBoolean.h>
#include <libkern/c++/OSCollectionIterator.h>
#include <libkern/c++/OSData.h>
#include <libkern/c++/OSDictionary.h>
#include <libkern/c++/OSNumber.h>
#include <libkern/c++/OSString.h>

#include <functional>
#include <string>

namespace {

// An object that reports its end, so a test sees every reference dropped.
class Tracked : public OSObject {
  OSDeclareDefaultStructors(Tracked)

 public:
  // Static because it is read after the object itself is gone.
  static int freed;

 protected:
  // Runs when the last reference is dropped. The base call comes last because it destroys the
  // object.
  void free() override {
    ++freed;
    OSObject::free();
  }
};
int Tracked::freed = 0;
// Also registers the class under its name, which the lookup by the string "Tracked" in the cast
// test depends on.
OSDefineMetaClassAndStructors(Tracked, OSObject)

struct CollectionCase {
  const char* name;
  // Puts the object into a new collection, does something, answers the
  // collection; the test releases both and expects the object freed.
  std::function<OSCollection*(Tracked*)> use;
  // Counts references, not distinct entries: an array holding the object twice has 2 here. Zero
  // also means that the test's own release is expected to free the object.
  int retainsHeld;  // references the collection holds after use
};
// GoogleTest finds this by argument type and prints the case's name in place of the struct's raw
// bytes.
void PrintTo(const CollectionCase& c, std::ostream* os) {
  *os << c.name;
}

class CollectionRetainTest : public testing::TestWithParam<CollectionCase> {};

// The new object starts with one reference, owned by the test. For ArrayAppend the count is 1 + 2
// = 3, the test's release leaves 2 with nothing freed, and releasing the array drops both, so
// freed becomes 1. For ArrayRemove the count is 1, so the test's release already frees the object
// and releasing the array must not free it again.
TEST_P(CollectionRetainTest, HoldsAndReleases) {
  Tracked::freed = 0;
  Tracked* object = new Tracked;
  OSCollection* collection = GetParam().use(object);
  // The count has to be read before the release below, since the object no longer exists after it
  // when the collection holds nothing.
  EXPECT_EQ(object->getRetainCount(), 1 + GetParam().retainsHeld);
  object->release();
  EXPECT_EQ(Tracked::freed, GetParam().retainsHeld ? 0 : 1);
  collection->release();
  EXPECT_EQ(Tracked::freed, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Collections, CollectionRetainTest,
    testing::Values(CollectionCase{"ArrayAppend",
                                   [](Tracked* o) {
                                     // Room for one entry but two appends, so the references must
                                     // also survive the array growing.
                                     OSArray* a = OSArray::withCapacity(1);
                                     a->setObject(o);
                                     a->setObject(o);
                                     return a;
                                   },
                                   2},
                    CollectionCase{"ArrayRemove",
                                   [](Tracked* o) {
                                     OSArray* a = OSArray::withCapacity(1);
                                     a->setObject(o);
                                     a->removeObject(0);
                                     return a;
                                   },
                                   0},
                    CollectionCase{"ArrayReplace",
                                   [](Tracked* o) {
                                     OSArray* a = OSArray::withCapacity(1);
                                     a->setObject(o);
                                     OSString* s = OSString::withCString("x");
                                     a->replaceObject(0, s);
                                     // The array took its own reference to the string, so the one
                                     // from its creation is given back here.
                                     s->release();
                                     return a;
                                   },
                                   0},
                    CollectionCase{"ArrayCopy",
                                   [](Tracked* o) {
                                     OSArray* a = OSArray::withCapacity(1);
                                     a->setObject(o);
                                     OSArray* b = OSArray::withArray(a);
                                     // The copy holds a reference of its own; releasing the source
                                     // drops the other one and leaves 1.
                                     a->release();
                                     return b;
                                   },
                                   1},
                    CollectionCase{"DictionarySet",
                                   [](Tracked* o) {
                                     OSDictionary* d = OSDictionary::withCapacity(1);
                                     d->setObject("k", o);
                                     return d;
                                   },
                                   1},
                    CollectionCase{"DictionaryReplaceKey",
                                   [](Tracked* o) {
                                     OSDictionary* d = OSDictionary::withCapacity(1);
                                     d->setObject("k", o);
                                     // Setting an existing key replaces its value, which must give
                                     // up the reference to the old one.
                                     d->setObject("k", kOSBooleanTrue);
                                     return d;
                                   },
                                   0},
                    CollectionCase{"DictionaryRemove",
                                   [](Tracked* o) {
                                     OSDictionary* d = OSDictionary::withCapacity(1);
                                     d->setObject("k", o);
                                     d->removeObject("k");
                                     return d;
                                   },
                                   0},
                    CollectionCase{"DictionaryMerge",
                                   [](Tracked* o) {
                                     OSDictionary* d = OSDictionary::withCapacity(1);
                                     d->setObject("k", o);
                                     OSDictionary* e = OSDictionary::withDictionary(d);
                                     // Only the new dictionary's reference remains once the source
                                     // is gone.
                                     d->release();
                                     return e;
                                   },
                                   1},
                    CollectionCase{"Iterator",
                                   [](Tracked* o) {
                                     OSArray* a = OSArray::withCapacity(1);
                                     a->setObject(o);
                                     OSCollectionIterator* it =
                                         OSCollectionIterator::withCollection(a);
                                     // EXPECT rather than ASSERT, because a failing ASSERT returns
                                     // void and this lambda has to return the collection.
                                     EXPECT_EQ(it->getNextObject(), o);
                                     EXPECT_EQ(it->getNextObject(), nullptr);
                                     // An iterator retains its collection, so keeping it would
                                     // hold the array, and with it the object, alive past the
                                     // test's last release.
                                     it->release();
                                     return a;
                                   },
                                   1}),
    [](const testing::TestParamInfo<CollectionCase>& info) { return info.param.name; });

TEST(Libkern, ArrayGrowsPastCapacityAndRefusesNull) {
  OSArray* array = OSArray::withCapacity(2);
  EXPECT_EQ(array->getCapacity(), 2u);
  for (int i = 0; i < 5; ++i) {
    // The second argument is the width in bits. The array keeps its own reference, so the loop
    // releases the number right after adding it.
    OSNumber* n = OSNumber::withNumber(i, 8);
    EXPECT_TRUE(array->setObject(n));
    n->release();
  }
  EXPECT_GE(array->getCapacity(), 5u);
  EXPECT_FALSE(array->setObject(nullptr));
  // The refused null added no entry: the five numbers occupy indexes 0 to 4, and index 5 answers
  // null as one past the end.
  EXPECT_EQ(array->getObject(5), nullptr);
  EXPECT_EQ(OSDynamicCast(OSNumber, array->getObject(4))->unsigned8BitValue(), 4);
  array->release();
}

TEST(Libkern, DynamicCastFollowsTheClassTree) {
  OSObject* string = OSString::withCString("a");
  EXPECT_NE(OSDynamicCast(OSString, string), nullptr);
  EXPECT_EQ(OSDynamicCast(OSNumber, string), nullptr);
  // A null object casts to null, so a caller needs only one check after the cast.
  EXPECT_EQ(OSDynamicCast(OSString, static_cast<OSObject*>(nullptr)), nullptr);
  EXPECT_TRUE(string->metaCast("OSObject"));
  EXPECT_STREQ(string->getMetaClass()->getClassName(), "OSString");
  string->release();
  // Creates an instance from the registered name alone; the caller owns it. The ASSERT below stops
  // the test before a null pointer could be released.
  OSObject* made = OSMetaClass::allocClassWithName("Tracked");
  ASSERT_NE(OSDynamicCast(Tracked, made), nullptr);
  made->release();
  // OSCollection is abstract, so its name is known but no instance can be made from it.
  EXPECT_EQ(OSMetaClass::allocClassWithName("OSCollection"), nullptr);
}

TEST(Libkern, NumbersKeepTheirWidth) {
  // Only the low 8 bits are kept: 0x1FF & 0xFF is 0xFF, stored in one byte even when read back as
  // 32 bits.
  OSNumber* n = OSNumber::withNumber(0x1FF, 8);
  EXPECT_EQ(n->unsigned32BitValue(), 0xFFu);
  EXPECT_EQ(n->numberOfBytes(), 1u);
  n->release();
  EXPECT_EQ(OSNumber::withNumber(1, 0), nullptr);
}

struct AtomicCase {
  const char* name;
  // Receives both words so that 32-bit and 64-bit operations fit one table; each case uses one and
  // ignores the other.
  std::function<uint64_t(volatile UInt32*, volatile UInt64*)> op;
  // The word's previous value for the bit and counting operations, but 1 or 0 for swapped or not
  // in the compare-and-swap cases.
  uint64_t answer;
  UInt32 word32After;
  UInt64 word64After;
};
void PrintTo(const AtomicCase& c, std::ostream* os) {
  *os << c.name;
}

class AtomicTest : public testing::TestWithParam<AtomicCase> {};

// Both words are compared after the operation, so a write to the wrong one shows up. The 64-bit
// start value has bit 36 set, which an operation working on only 32 bits would lose.
TEST_P(AtomicTest, AnswersTheOldValue) {
  volatile UInt32 word32 = 0x0F;
  volatile UInt64 word64 = 0x100000000F;
  EXPECT_EQ(GetParam().op(&word32, &word64), GetParam().answer);
  EXPECT_EQ(word32, GetParam().word32After);
  EXPECT_EQ(word64, GetParam().word64After);
}

// In "Or", 0x0F | 0x30 leaves 0x3F and answers 0x0F. In "Or64", bit 40 joins bit 36 and the low
// four bits, giving 0x1100000000F.
INSTANTIATE_TEST_SUITE_P(
    Atomics, AtomicTest,
    testing::Values(
        AtomicCase{"Or", [](auto w, auto) { return OSBitOrAtomic(0x30, w); }, 0x0F, 0x3F,
                   0x100000000F},
        AtomicCase{"And", [](auto w, auto) { return OSBitAndAtomic(~1u, w); }, 0x0F, 0x0E,
                   0x100000000F},
        AtomicCase{"Or64", [](auto, auto w) { return OSBitOrAtomic64(1ULL << 40, w); },
                   0x100000000F, 0x0F, 0x1100000000F},
        AtomicCase{"And64", [](auto, auto w) { return OSBitAndAtomic64(~1ULL, w); }, 0x100000000F,
                   0x0F, 0x100000000E},
        AtomicCase{
            "Increment",
            [](auto w, auto) { return OSIncrementAtomic(reinterpret_cast<volatile SInt32*>(w)); },
            0x0F, 0x10, 0x100000000F},
        AtomicCase{
            "Decrement",
            [](auto w, auto) { return OSDecrementAtomic(reinterpret_cast<volatile SInt32*>(w)); },
            0x0F, 0x0E, 0x100000000F},
        AtomicCase{"SwapWhenEqual", [](auto w, auto) { return OSCompareAndSwap(0x0F, 1, w); }, 1, 1,
                   0x100000000F},
        AtomicCase{"NoSwapWhenDifferent", [](auto w, auto) { return OSCompareAndSwap(0, 1, w); }, 0,
                   0x0F, 0x100000000F},
        AtomicCase{"Swap64", [](auto, auto w) { return OSCompareAndSwap64(0x100000000F, 2, w); }, 1,
                   0x0F, 2}),
    [](const testing::TestParamInfo<AtomicCase>& info) { return info.param.name; });

}  // namespace
