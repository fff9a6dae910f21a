// The object map: ids that are never reused, entries with several ids,
// references, and destruction on the global serial queue only after the
// entry is gone and no lookup holds the object.
#include <CADispatchQueue.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "Gate.h"
#include "TestObjects.h"
#include "VQUSBAudioObjectMap.h"

using namespace halplugin_test;
using Map = VQUSBAudioObjectMap;

namespace {

// Holds the global serial queue until open() is called.
class QueueHold {
 public:
  // Parks a block on the queue without waiting for it to finish, then waits until it is running.
  // Whatever is dispatched afterwards has to queue behind it.
  QueueHold() {
    CADispatchQueue::GetGlobalSerialQueue().Dispatch(false, [this] { gate_.arriveAndWait(); });
    gate_.awaitArrivals(1);
  }
  // Opens the gate even when a test returns early. Otherwise the queue would stay blocked and the
  // block would use a destroyed gate.
  ~QueueHold() { open(); }
  // Returns only after the queue has drained, so destructions that were waiting can be checked
  // right away. Tests call it before the destructor does, so it must stand being called twice.
  void open() {
    gate_.open();
    DrainGlobalSerialQueue();
  }

 private:
  Gate gate_;
};

class ObjectMapTest : public testing::Test {
 protected:
  // An object mapped under a fresh id.
  CountedObject* makeObject(AudioObjectID& outID) {
    outID = Map::GetNextObjectID();
    auto* object = new CountedObject(outID, destructions);
    // Mapping gives the new entry its first reference. The test gives it back with ReleaseObject
    // or by unmapping the last id.
    EXPECT_TRUE(Map::MapObject(outID, object));
    return object;
  }

  // The id finds the object; the lookup's reference is given back.
  void expectFinds(AudioObjectID id, const CountedObject* object) {
    VQUSBAudioObject* found = Map::CopyObjectByObjectID(id);
    EXPECT_EQ(found, object) << "id " << id;
    Map::ReleaseObject(found);
  }

  // The objects report to this record from their destructors, so each test lets them go and drains
  // the queue before the fixture ends.
  Destructions destructions;
};

TEST(ObjectMapFreshProcessTest, FirstIdIs32) {
  // This style starts the binary anew for the child. A plain fork would inherit the ids counted so
  // far.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process: earlier tests of this binary have counted already.
  EXPECT_EXIT(
      {
        AudioObjectID first = Map::GetNextObjectID();
        AudioObjectID second = Map::GetNextObjectID();
        std::exit(first == 32 && second == 33 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(ObjectMapTest, Ids_CountUpFrom32AndAreNeverHandedOutAgain) {
  AudioObjectID id = 0;
  CountedObject* object = makeObject(id);
  EXPECT_GE(id, 32u);
  Map::ReleaseObject(object);
  DrainGlobalSerialQueue();
  ASSERT_EQ(destructions.count, 1);
  // Asked for only after the object is destroyed, when its id would be free for reuse.
  AudioObjectID next = Map::GetNextObjectID();
  EXPECT_EQ(next, id + 1);
  EXPECT_EQ(Map::CopyObjectByObjectID(id), nullptr);
}

// A refused call must leave the existing entries alone and take no reference: one release per
// object still destroys both.
TEST_F(ObjectMapTest, MapObject_RefusesNullsAndTakenIds) {
  AudioObjectID id = 0;
  CountedObject* object = makeObject(id);
  AudioObjectID otherID = 0;
  CountedObject* other = makeObject(otherID);
  EXPECT_FALSE(Map::MapObject(kAudioObjectUnknown, object));
  EXPECT_FALSE(Map::MapObject(Map::GetNextObjectID(), nullptr));
  EXPECT_FALSE(Map::MapObject(id, other));
  expectFinds(id, object);
  Map::ReleaseObject(object);
  Map::ReleaseObject(other);
  DrainGlobalSerialQueue();
  EXPECT_EQ(destructions.count, 2);
}

TEST_F(ObjectMapTest, SecondId_ExtendsTheEntryWithoutAReference) {
  AudioObjectID id = 0;
  CountedObject* object = makeObject(id);
  AudioObjectID streamID = Map::GetNextObjectID();
  ASSERT_TRUE(Map::MapObject(streamID, object));
  expectFinds(streamID, object);
  // With the queue held, the entry can be seen to be gone while the object still exists.
  QueueHold hold;
  // One release gives back the entry's only reference: both ids go at once.
  Map::ReleaseObject(object);
  EXPECT_EQ(Map::CopyObjectByObjectID(id), nullptr);
  EXPECT_EQ(Map::CopyObjectByObjectID(streamID), nullptr);
  EXPECT_EQ(destructions.count, 0);
  hold.open();
  EXPECT_EQ(destructions.count, 1);
  // The destructor must run on the queue's thread, not on the one that released last.
  EXPECT_NE(destructions.thread.load(), std::this_thread::get_id());
}

// The count goes from 1 to 2 and back, then to 2 again with the lookup. Two releases are then
// needed to destroy the object.
TEST_F(ObjectMapTest, RetainAndRelease_Balance) {
  AudioObjectID id = 0;
  CountedObject* object = makeObject(id);
  Map::RetainObject(object);
  Map::ReleaseObject(object);
  DrainGlobalSerialQueue();
  EXPECT_EQ(destructions.count, 0);
  EXPECT_EQ(Map::CopyObjectByObjectID(id), object);
  Map::ReleaseObject(object);
  Map::ReleaseObject(object);
  DrainGlobalSerialQueue();
  EXPECT_EQ(destructions.count, 1);
  // Nothing happens to an object the map no longer holds.
  Map::RetainObject(object);
  // The object is already destroyed, so the map may compare this pointer but not follow it.
  Map::ReleaseObject(object);
}

TEST_F(ObjectMapTest, UnmapObject_OtherObjectsIdChangesNothing) {
  AudioObjectID id = 0;
  CountedObject* object = makeObject(id);
  AudioObjectID otherID = 0;
  CountedObject* other = makeObject(otherID);
  // The id and the object must belong together, or the call does nothing.
  Map::UnmapObject(id, other);
  expectFinds(id, object);
  Map::ReleaseObject(object);
  Map::ReleaseObject(other);
  DrainGlobalSerialQueue();
  EXPECT_EQ(destructions.count, 2);
}

TEST_F(ObjectMapTest, UnmapObject_NotTheLastId_KeepsTheObject) {
  AudioObjectID id = 0;
  CountedObject* object = makeObject(id);
  AudioObjectID streamID = Map::GetNextObjectID();
  ASSERT_TRUE(Map::MapObject(streamID, object));
  // Removes one id and leaves the entry's reference alone, so a single release still ends the
  // object.
  Map::UnmapObject(streamID, object);
  DrainGlobalSerialQueue();
  EXPECT_EQ(Map::CopyObjectByObjectID(streamID), nullptr);
  expectFinds(id, object);
  EXPECT_EQ(destructions.count, 0);
  Map::ReleaseObject(object);
  DrainGlobalSerialQueue();
  EXPECT_EQ(destructions.count, 1);
}

TEST_F(ObjectMapTest, UnmapLastId_WaitsForTheLookupsStillHeld) {
  AudioObjectID id = 0;
  CountedObject* object = makeObject(id);
  VQUSBAudioObject* held = Map::CopyObjectByObjectID(id);
  ASSERT_EQ(held, object);
  // Gives back the entry's reference. The one from the lookup is left, and it alone keeps the
  // object alive.
  Map::UnmapObject(id, object);
  EXPECT_EQ(Map::CopyObjectByObjectID(id), nullptr);
  // An object on its way out cannot be mapped again, even under a fresh id and while a lookup
  // holds it.
  EXPECT_FALSE(Map::MapObject(Map::GetNextObjectID(), object));
  DrainGlobalSerialQueue();
  EXPECT_EQ(destructions.count, 0) << "destroyed while a lookup still used it";
  Map::ReleaseObject(held);
  DrainGlobalSerialQueue();
  EXPECT_EQ(destructions.count, 1);
}

TEST_F(ObjectMapTest, UnmapLastId_WithoutLookups_DestroysOnTheQueue) {
  AudioObjectID id = 0;
  CountedObject* object = makeObject(id);
  QueueHold hold;
  // Unmapping the last id is enough to destroy the object; no ReleaseObject follows.
  Map::UnmapObject(id, object);
  EXPECT_EQ(Map::CopyObjectByObjectID(id), nullptr);
  EXPECT_EQ(destructions.count, 0);
  hold.open();
  EXPECT_EQ(destructions.count, 1);
}

TEST_F(ObjectMapTest, ConcurrentLookups_DestroyOnceAfterTheLast) {
  AudioObjectID id = 0;
  CountedObject* object = makeObject(id);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([id] {
      for (int i = 0; i < 200; ++i) {
        // Holds a reference for the length of the loop body. It is either empty or keeps the
        // object alive while its id is read.
        Map::Reference reference(id);
        if (reference.Get()) {
          EXPECT_EQ(reference.Get()->GetObjectID(), id);
        }
      }
    });
  }
  // Runs against up to 800 lookups. Any of them may turn out to hold the last reference, yet the
  // object must be destroyed once.
  Map::ReleaseObject(object);
  // Joined before the drain, so that all lookups have given back their references and the
  // destruction is already queued.
  for (std::thread& thread : threads) thread.join();
  DrainGlobalSerialQueue();
  EXPECT_EQ(destructions.count, 1);
}

}  // namespace
