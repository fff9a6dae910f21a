// Observers of (id, channel): who hears of a change, in which order, and what
// an observer may do from inside its own notification.

#include <ModelLib/SmdLayout.h>

#include <memory>
#include <utility>
#include <vector>

#include "MemApiFixture.h"
#include "RecordingObserver.h"

namespace {

class MemApiObserverTest : public MemApiFixture {};

TEST_F(MemApiObserverTest, Change_NotifiesWithStoredValueTextAndLinkedItems) {
  RecordingObserver knob;
  RecordingObserver streaming;
  RecordingObserver untouched;
  qk20->RegisterObserver(SMD_UID_MicMonitorLevelKnob, 0, &knob);
  qk20->RegisterObserver(SMD_UID_StreamingMicLevel, 0, &streaming);
  qk20->RegisterObserver(SMD_UID_MonitorHpVolume, 0, &untouched);

  // 200 lies above the top of the range, so 127 is stored; both observers must hear 127 and not
  // the 200 that was passed in.
  ASSERT_EQ(qk20->SetPrm(SMD_UID_MicMonitorLevelKnob, 0, 200, 0, 0, true), S_OK);
  char text[256];
  ASSERT_EQ(qk20->GetStringFromValue(SMD_UID_MicMonitorLevelKnob, 0, 127, text, sizeof text), S_OK);
  EXPECT_EQ(knob.updates(), (std::vector<PrmUpdate>{{SMD_UID_MicMonitorLevelKnob, 0, 127, text}}));
  ASSERT_EQ(streaming.updates().size(), 1u);
  EXPECT_EQ(streaming.updates()[0].value, 127);
  EXPECT_TRUE(untouched.updates().empty());

  // Writing the value already held changes nothing and tells no one.
  ASSERT_EQ(qk20->SetPrm(SMD_UID_MicMonitorLevelKnob, 0, 127, 0, 0, false), S_OK);
  EXPECT_EQ(knob.updates().size(), 1u);
}

TEST_F(MemApiObserverTest, SlotObservers_HearOnlyTheirChannel) {
  RecordingObserver slot0;
  RecordingObserver slot2;
  qk10->RegisterObserver(SMD_UID_BinauralVPosition, 0, &slot0);
  qk10->RegisterObserver(SMD_UID_BinauralVPosition, 2, &slot2);
  ASSERT_EQ(qk10->SetPrm(SMD_UID_BinauralVPosition, 2, 1, 0, 0, false), S_OK);
  EXPECT_TRUE(slot0.updates().empty());
  EXPECT_EQ(slot2.updates().size(), 1u);
}

TEST_F(MemApiObserverTest, Registration_DuplicatesCountAndUnregisterRemovesOne) {
  RecordingObserver twice;
  RecordingObserver never;
  // No list exists for this key yet, so removal fails. Once a registration has made one, removing
  // an observer that is not in it answers S_OK, as the last check of this test expects.
  EXPECT_EQ(qk10->UnregisterObserver(SMD_UID_MonitorHpVolume, 0, &twice), E_FAIL);
  qk10->RegisterObserver(SMD_UID_MonitorHpVolume, 0, &twice);
  qk10->RegisterObserver(SMD_UID_MonitorHpVolume, 0, &twice);
  EXPECT_EQ(qk10->IsRegisteredObserver(SMD_UID_MonitorHpVolume, 0, &twice), S_OK);
  EXPECT_EQ(qk10->IsRegisteredObserver(SMD_UID_MonitorHpVolume, 0, &never), S_FALSE);
  EXPECT_EQ(qk10->IsRegisteredObserver(SMD_UID_MonitorHpVolume, 0, nullptr), S_FALSE);

  qk10->SetPrm(SMD_UID_MonitorHpVolume, 0, 1, 0, 0, false);
  // One change calls the observer once per registration, which gives 2 updates. After one removal
  // the next change adds a single update: 2 + 1 = 3. The two writes use different values because
  // an unchanged value notifies no one.
  EXPECT_EQ(twice.updates().size(), 2u);
  EXPECT_EQ(qk10->UnregisterObserver(SMD_UID_MonitorHpVolume, 0, &twice), S_OK);
  qk10->SetPrm(SMD_UID_MonitorHpVolume, 0, 2, 0, 0, false);
  EXPECT_EQ(twice.updates().size(), 3u);
  EXPECT_EQ(qk10->UnregisterObserver(SMD_UID_MonitorHpVolume, 0, &never), S_OK);
}

TEST_F(MemApiObserverTest, NullObserver_IsRefusedAndTheListKeepsWorking) {
  RecordingObserver observer;
  EXPECT_EQ(qk10->RegisterObserver(SMD_UID_MonitorHpVolume, 0, nullptr), E_POINTER);
  EXPECT_EQ(qk10->UnregisterObserver(SMD_UID_MonitorHpVolume, 0, nullptr), E_FAIL);
  qk10->RegisterObserver(SMD_UID_MonitorHpVolume, 0, &observer);
  // This null comes after a real registration: if it got into the list, the write below would try
  // to call it.
  qk10->RegisterObserver(SMD_UID_MonitorHpVolume, 0, nullptr);
  ASSERT_EQ(qk10->SetPrm(SMD_UID_MonitorHpVolume, 0, 3, 0, 0, false), S_OK);
  EXPECT_EQ(observer.updates().size(), 1u);
}

TEST_F(MemApiObserverTest, ReentrantObserver_ReadsAndWritesTheSameObject) {
  RecordingObserver follower;
  RecordingObserver reentrant;
  int32_t seen = -1;
  reentrant.onUpdate = [&](const PrmUpdate& update) {
    // The value is stored before observers are called, so this read already gives 77. The read and
    // the write below enter the object that is still notifying; a non-recursive lock held across
    // the callback would hang here.
    seen = value(qk10, update.id);
    qk10->SetPrm(SMD_UID_MonitorSpVolume, 0, update.value, 0, 0, true);
  };
  qk10->RegisterObserver(SMD_UID_MonitorHpVolume, 0, &reentrant);
  qk10->RegisterObserver(SMD_UID_MonitorSpVolume, 0, &follower);

  ASSERT_EQ(qk10->SetPrm(SMD_UID_MonitorHpVolume, 0, 77, 0, 0, true), S_OK);
  EXPECT_EQ(seen, 77);
  EXPECT_EQ(value(qk10, SMD_UID_MonitorSpVolume), 77);
  ASSERT_EQ(follower.updates().size(), 1u);
  EXPECT_EQ(follower.updates()[0].value, 77);
  // The outer write sends its command before it stores and notifies, so the command of the nested
  // write is the second one.
  ASSERT_EQ(qk10Handler.sent().size(), 2u);
  EXPECT_EQ(qk10Handler.sent()[1].prm.id, SMD_UID_MonitorSpVolume);
}

TEST_F(MemApiObserverTest, UnregisteredDuringANotification_IsNotCalledAfterwards) {
  RecordingObserver leaving;
  auto removedByOther = std::make_unique<RecordingObserver>();
  RecordingObserver staying;
  RecordingObserver* removed = removedByOther.get();
  // The host frees the observer it unregisters: calling it would be a use after free.
  leaving.onUpdate = [&](const PrmUpdate& update) {
    qk10->UnregisterObserver(update.id, update.channel, &leaving);
    // The removal has to come before the reset: once the observer is freed, the object must no
    // longer hold its pointer.
    qk10->UnregisterObserver(update.id, update.channel, removed);
    removedByOther.reset();
  };
  qk10->RegisterObserver(SMD_UID_MonitorHpVolume, 0, &leaving);
  qk10->RegisterObserver(SMD_UID_MonitorHpVolume, 0, removed);
  qk10->RegisterObserver(SMD_UID_MonitorHpVolume, 0, &staying);

  // The observer registered first takes out itself and the next one before that one's turn. The
  // third must still be reached although both entries ahead of it are gone.
  qk10->SetPrm(SMD_UID_MonitorHpVolume, 0, 1, 0, 0, false);
  EXPECT_EQ(leaving.updates().size(), 1u);
  EXPECT_EQ(removedByOther, nullptr);
  EXPECT_EQ(staying.updates().size(), 1u);

  qk10->SetPrm(SMD_UID_MonitorHpVolume, 0, 2, 0, 0, false);
  EXPECT_EQ(leaving.updates().size(), 1u);
  EXPECT_EQ(staying.updates().size(), 2u);
}

TEST_F(MemApiObserverTest, RegisteredDuringANotification_HearsOnlyLaterChanges) {
  RecordingObserver first;
  RecordingObserver late;
  first.onUpdate = [&](const PrmUpdate& update) {
    // Only the first update registers the late observer; without the check the second change would
    // add it again. The check relies on the update being recorded before onUpdate runs.
    if (first.updates().size() == 1) qk10->RegisterObserver(update.id, update.channel, &late);
  };
  qk10->RegisterObserver(SMD_UID_MonitorHpVolume, 0, &first);
  qk10->SetPrm(SMD_UID_MonitorHpVolume, 0, 1, 0, 0, false);
  // The late observer joined while the change to 1 was being told, so it must not hear that one;
  // the change to 2 is its first.
  EXPECT_TRUE(late.updates().empty());
  qk10->SetPrm(SMD_UID_MonitorHpVolume, 0, 2, 0, 0, false);
  EXPECT_EQ(late.updates().size(), 1u);
}

// The host drops its last reference from inside the callback; the operation
// still finishes on a live object, which goes once the operation is over.
TEST_F(MemApiObserverTest, LastReferenceReleasedFromACallback_TheOperationReturnsSafely) {
  // Each way to write runs against an object of its own, because the callback gives up that
  // object's last reference. The name only labels failure messages.
  const struct {
    const char* operation;
    HRESULT (*change)(IMemAPI*);
  } operations[] = {
      {"SetPrm", [](IMemAPI* m) { return m->SetPrm(SMD_UID_MonitorHpVolume, 0, 7, 0, 0, true); }},
      {"SetPrmSync", [](IMemAPI* m) { return m->SetPrmSync(SMD_UID_MonitorHpVolume, 0, 7, 0, 0); }},
      {"SetPrms",
       [](IMemAPI* m) {
         const PRM_INFO record{SMD_UID_MonitorHpVolume, 0, 0, 7, 0};
         return m->SetPrms(&record, 1);
       }},
      {"SetPrmAllBus",
       [](IMemAPI* m) { return m->SetPrmAllBus(SMD_UID_MonitorHpVolume, 0, 7, true); }},
  };
  for (const auto& operation : operations) {
    IMemAPI* own = qk10Bundle.newInstance();
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->Create(), S_OK);
    own->SetAsyncHandler(&qk10Handler);
    RecordingObserver observer;
    observer.onUpdate = [&](const PrmUpdate&) {
      // The pointer is emptied before Release runs, so a further notification finds null and does
      // not release twice.
      if (own != nullptr) std::exchange(own, nullptr)->Release();
    };
    own->RegisterObserver(SMD_UID_MonitorHpVolume, 0, &observer);
    // The operation has its own copy of the pointer and goes on using the object after the test's
    // pointer turns null, so it must keep the object alive itself until it returns.
    EXPECT_EQ(operation.change(own), S_OK) << operation.operation;
    EXPECT_EQ(own, nullptr) << operation.operation;
    // SetPrmAllBus also writes the next id, but the observer is registered for the first alone, so
    // one update is right for all four operations.
    EXPECT_EQ(observer.updates().size(), 1u) << operation.operation;
  }
}

TEST_F(MemApiObserverTest, FailedWrite_NotifiesNoOne) {
  RecordingObserver observer;
  qk10->RegisterObserver(SMD_UID_MonitorHpVolume, 0, &observer);
  EXPECT_EQ(qk10->SetPrm(SMD_UID_MonitorHpVolume, 1, 5, 0, 0, true), E_FAIL);
  EXPECT_TRUE(observer.updates().empty());
}

}  // namespace

// Every notification carries what GetPrm and GetStringFromValue answer for its
// (id, channel) once the write is over, for every key driven to its limits.
TEST_F(MemApiObserverTest, EveryKeyAtItsLimits_NotifiesWhatTheReadersAnswer) {
  for (IMemAPI* memApi : {qk10, qk20}) {
    RecordingObserver observer;
    std::vector<std::pair<uint16_t, uint16_t>> keys;
    for (uint16_t id = 0; id < SMD_ITEM_UID_MAX; ++id) {
      uint16_t channels = 0;
      if (memApi->GetPrmChNum(id, channels) != 0) continue;
      for (uint16_t channel = 0; channel < channels; ++channel) {
        ASSERT_EQ(memApi->RegisterObserver(id, channel, &observer), S_OK);
        keys.emplace_back(id, channel);
      }
    }
    size_t heard = 0;
    for (auto [id, channel] : keys) {
      int32_t minimum = 0;
      int32_t maximum = 0;
      if (memApi->GetPrmMinMax(id, channel, &minimum, &maximum) != S_OK) continue;
      // For a range of 0 to 127 the writes are 0, 127 and 63. Going from one limit to the other
      // forces a change whatever value was held before.
      for (int32_t wanted : {minimum, maximum, int32_t(minimum + (maximum - minimum) / 2)}) {
        // Cleared for each write, because the updates are compared with what the object holds now;
        // older ones could carry outdated values.
        observer.clear();
        memApi->SetPrm(id, channel, wanted, 0, 0, false);
        heard += observer.updates().size();
        for (const PrmUpdate& update : observer.updates()) {
          char text[256] = {};
          if (memApi->GetStringFromValue(update.id, update.channel, update.value, text,
                                         sizeof text) != S_OK) {
            text[0] = '\0';
          }
          // The value is read after SetPrm has returned, so an observer that was told an
          // intermediate value, later changed by a linked rule, would fail here.
          ASSERT_EQ(update, (PrmUpdate{update.id, update.channel,
                                       value(memApi, update.id, update.channel), text}))
              << "write of " << id << "/" << channel;
        }
      }
    }
    // Keeps the loop from passing because nothing was heard: a key that goes 0, 127, 63 gives at
    // least two updates, so the total should exceed the number of keys.
    EXPECT_GT(heard, keys.size());
    // The observer lives for one round of the outer loop, so the object must forget it before it
    // is destroyed.
    for (auto [id, channel] : keys) memApi->UnregisterObserver(id, channel, &observer);
  }
}
