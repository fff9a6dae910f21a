// Pointer arrays: growth by step, insertion, removal, look-ups and iteration.

#include <gtest/gtest.h>

#include <vector>

#include "base/TArray.h"

namespace {

using Quenhardt::TArray;
using Quenhardt::TIterator;

// Fills pointer arrays with addresses from this static table and compares by address; the integers
// themselves are never read. The tests follow capacity as elements are added, the order after
// insertion and removal, the answer given for a missing element, and iteration in both directions.
// The array must not delete what it holds, since these elements are not on the heap.
int gItems[64];
// The index has to stay within 0 to 63, the size of the table.
int* item(int i) {
  return &gItems[i];
}

TEST(TArray, StartsEmpty) {
  TArray<int*> array;
  // No room is set aside until the first insertion.
  EXPECT_EQ(array.capacity(), 0);
  EXPECT_EQ(array.growStep(), 10);
  EXPECT_EQ(array.total(), 0);
  EXPECT_EQ(array.at(0), nullptr);
}

// Fills an array one element at a time and records the capacity after each.
std::vector<int> capacities(int step, int startCapacity, int inserts, int& inserted) {
  // The first allocation is as large as the step, so using the start capacity as a temporary step
  // fills the array exactly. The step under test is set afterwards: with 10 and -4, ten elements
  // go in first and the next insertion meets a full array.
  TArray<int*> array(startCapacity > 0 ? startCapacity : step);
  for (int i = 0; i < startCapacity; ++i) array.add(item(i));
  array.setGrowStep(step);
  std::vector<int> seen;
  inserted = 0;
  for (int i = 0; i < inserts; ++i) {
    if (array.add(item(startCapacity + i))) ++inserted;
    seen.push_back(array.capacity());
  }
  // Elements must keep their order and address through each growth.
  for (int i = 0; i < array.total(); ++i) EXPECT_EQ(array.at(i), item(i));
  return seen;
}

TEST(TArray, GrowsByItsStep) {
  struct Case {
    const char* what;
    int step;
    int startCapacity;
    int inserts;
    std::vector<int> capacities;
    int inserted;
  };
  // A positive step adds that many places: with 3, the fourth insertion goes from 3 to 6. A step
  // of -1 starts at 10 and doubles, so the eleventh goes to 20. With 0, -4 or -10 the array does
  // not grow, and an insertion without room is refused.
  const std::vector<Case> cases = {
      {"step 10, eleventh insert", 10, 10, 1, {20}, 1},
      {"step 3 from nothing", 3, 0, 4, {3, 3, 3, 6}, 4},
      {"doubling from nothing", -1, 0, 11, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 20}, 11},
      {"fixed size", 0, 0, 2, {0, 0}, 0},
      {"negative step when full", -4, 10, 2, {10, 10}, 0},
      {"negative step from nothing", -10, 0, 1, {0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int inserted = 0;
    EXPECT_EQ(capacities(c.step, c.startCapacity, c.inserts, inserted), c.capacities);
    EXPECT_EQ(inserted, c.inserted);
  }
}

TEST(TArray, InsertsWithinTheCountOnly) {
  TArray<int*> array;
  EXPECT_FALSE(array.insertAt(1, item(0)));
  EXPECT_FALSE(array.insertAt(-1, item(0)));
  EXPECT_TRUE(array.insertAt(0, item(2)));
  EXPECT_TRUE(array.insertAt(1, item(3)));
  // Inserting before existing elements moves them up: 2, 3 becomes 0, 2, 3 and then 0, 1, 2, 3.
  EXPECT_TRUE(array.insertAt(0, item(0)));
  EXPECT_TRUE(array.insertAt(1, item(1)));
  // Position 4, the count, would append; 5 would leave a gap.
  EXPECT_FALSE(array.insertAt(5, item(4)));
  ASSERT_EQ(array.total(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(array.at(i), item(i));
}

TEST(TArray, RemovesAndFinds) {
  // Its address lies outside the table, so this answer for a missing element cannot be mistaken
  // for a stored one.
  int empty = 0;
  TArray<int*> array(10, &empty);
  for (int i : {0, 1, 2, 1, 3}) array.add(item(i));
  EXPECT_EQ(array.indexOf(item(1)), 1);
  EXPECT_EQ(array.countOf(item(1)), 2);
  EXPECT_EQ(array.indexOf(item(9)), -1);
  EXPECT_FALSE(array.contains(item(9)));
  EXPECT_EQ(array.at(5), &empty);
  EXPECT_EQ(array.at(-1), &empty);

  // Only the first match goes: 0, 1, 2, 1, 3 becomes 0, 2, 1, 3.
  array.remove(item(1));
  EXPECT_EQ(array.total(), 4);
  EXPECT_EQ(array.at(1), item(2));
  EXPECT_EQ(array.countOf(item(1)), 1);
  array.remove(item(9));
  EXPECT_EQ(array.total(), 4);
  EXPECT_FALSE(array.removeAt(4));
  EXPECT_TRUE(array.removeAt(3));
  EXPECT_EQ(array.at(3), &empty);

  array.removeAll();
  EXPECT_EQ(array.total(), 0);
  EXPECT_EQ(array.at(0), &empty);
  // Removing all elements keeps the storage for reuse.
  EXPECT_EQ(array.capacity(), 10);
}

TEST(TArray, IteratesBothWays) {
  TArray<int*> array;
  for (int i = 0; i < 3; ++i) array.add(item(i));
  std::unique_ptr<TIterator<int*>> iterator(array.newIterator());
  std::vector<int*> forward;
  while (!iterator->done()) forward.push_back(iterator->next());
  EXPECT_EQ(forward, (std::vector<int*>{item(0), item(1), item(2)}));
  EXPECT_EQ(iterator->next(), nullptr);

  // The forward pass ran off the end; last makes the iterator usable again. previous answers the
  // current element and then steps back, so the pass begins with item 2.
  iterator->last();
  EXPECT_EQ(iterator->current(), item(2));
  std::vector<int*> backward;
  while (!iterator->done()) backward.push_back(iterator->previous());
  EXPECT_EQ(backward, (std::vector<int*>{item(2), item(1), item(0)}));
  iterator->first();
  EXPECT_EQ(iterator->current(), item(0));
}

}  // namespace
