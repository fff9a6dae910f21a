// The smaller parts of the component base: the string table, the tagged
// value, the atomics and the module's object list.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Probe.h"
#include "base/FAtomic.h"
#include "base/ModuleObjects.h"
#include "base/StringTable.h"
#include "base/TaggedValue.h"

namespace {

using namespace Quenhardt;

// Reads the count without changing it: release answers the value left after undoing the addRef.
uint32_t countOf(FUnknown* object) {
  object->addRef();
  return object->release();
}

TEST(StringTable, WidensEveryByteAndKeysByAddress) {
  StringTable& table = StringTable::instance();
  static const char text[] = "TK\xE9X";
  const char16_t* wide = table.wide(text);
  EXPECT_EQ(std::u16string(wide), u"TK\u00E9X");
  EXPECT_EQ(table.wide(text), wide);

  char sameContent[sizeof text];
  std::memcpy(sameContent, text, sizeof text);
  // Equal text at another address gets its own wide string, so callers must pass the same pointer
  // to get the same result.
  EXPECT_NE(table.wide(sameContent), wide);
  EXPECT_EQ(table.wide(static_cast<const char*>(nullptr)), nullptr);

  const char16_t* letter = table.wide('Q');
  EXPECT_EQ(std::u16string(letter), u"Q");
  EXPECT_EQ(table.wide('Q'), letter);
}

TEST(TaggedValue, CopiesOwnTheirStrings) {
  char text[] = "Quenhardt";
  TaggedValue plain(text);
  EXPECT_FALSE(plain.owned());
  // Copying takes ownership even though the source only borrows its text.
  TaggedValue copy(plain);
  EXPECT_TRUE(copy.owned());
  EXPECT_EQ(copy.kind(), TaggedValue::kString8 | TaggedValue::kOwned);
  EXPECT_NE(copy.string8(), text);
  // Changing the source array shows that the copy has its own storage.
  text[0] = 'X';
  EXPECT_STREQ(copy.string8(), "Quenhardt");

  const TaggedValue wide(u"TK9X");
  TaggedValue wideCopy;
  wideCopy = wide;
  EXPECT_EQ(std::u16string(wideCopy.string16()), u"TK9X");
  // Self-assignment must not free the string before it has been copied.
  wideCopy = wideCopy;
  EXPECT_EQ(std::u16string(wideCopy.string16()), u"TK9X");

  copy = TaggedValue(int64_t(42));
  EXPECT_EQ(copy.kind(), TaggedValue::kInteger);
  EXPECT_EQ(copy.integer(), 42);
  copy.empty();
  EXPECT_EQ(copy.kind(), 0);
  EXPECT_EQ(copy.integer(), 0);
}

TEST(TaggedValue, CopiesCountTheirObjects) {
  Probe::deleted = 0;
  auto* object = new Probe;
  {
    TaggedValue plain(static_cast<FUnknown*>(static_cast<IDependent*>(object)));
    TaggedValue first(plain);
    TaggedValue second(first);
    // The creation reference plus one each for first and second makes 3; plain borrows the object
    // and adds none.
    EXPECT_EQ(countOf(object), 3u);
    second = second;
    EXPECT_EQ(countOf(object), 3u);
    first.empty();
    EXPECT_EQ(countOf(object), 2u);
  }
  EXPECT_EQ(countOf(object), 1u);
  object->release();
  EXPECT_EQ(Probe::deleted, 1);
}

TEST(Atomic, AnswersTheValueTheCallerNeeds) {
  int32_t counter = 5;
  EXPECT_EQ(Atomic::increment(counter), 6);
  EXPECT_EQ(Atomic::decrement(counter), 5);
  // add answers the value before the addition, 5, whereas increment and decrement answer the new
  // one.
  EXPECT_EQ(Atomic::add(counter, 10), 5);
  EXPECT_EQ(counter, 15);
  EXPECT_FALSE(Atomic::compareAndSwap(counter, 14, 0));
  EXPECT_TRUE(Atomic::compareAndSwap(counter, 15, 0));
  EXPECT_EQ(counter, 0);
  // This value needs more than 32 bits, so the swap has to compare the full width.
  int64_t wide = int64_t(1) << 40;
  EXPECT_TRUE(Atomic::compareAndSwap(wide, int64_t(1) << 40, 7));
  EXPECT_FALSE(Atomic::compareAndSwap(wide, int64_t(1) << 40, 8));
  EXPECT_EQ(wide, 7);
}

// The list is given the address of each pointer, which lets terminate set the pointer to null
// after releasing its object.
TEST(ModuleObjects, TerminationReleasesEachObjectOnce) {
  Probe::deleted = 0;
  FObject* kept = new Probe;
  FObject* shared = new Probe;
  FObject* sharedOwner = shared;
  shared->addRef();
  ASSERT_TRUE(ModuleObjects::add(&kept));
  ASSERT_TRUE(ModuleObjects::add(&shared));
  ModuleObjects::terminate();
  EXPECT_EQ(kept, nullptr);
  EXPECT_EQ(shared, nullptr);
  // Only kept dies: shared had two references, and terminate drops one of them.
  EXPECT_EQ(Probe::deleted, 1);
  EXPECT_EQ(sharedOwner->release(), 0u);

  FObject* late = new Probe;
  // Once terminated, the list refuses new objects, and the caller still has to release the one it
  // offered.
  EXPECT_FALSE(ModuleObjects::add(&late));
  late->release();
}

}  // namespace
