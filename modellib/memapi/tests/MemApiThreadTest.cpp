// Host threads on one object at once: writers, observers that come and go,
// and the unlocked dirty mark and handler. Meant for ThreadSanitizer.

#include <atomic>
#include <thread>
#include <vector>

#include "MemApiFixture.h"
#include "RecordingObserver.h"

namespace {

class MemApiThreadTest : public MemApiFixture {};

TEST_F(MemApiThreadTest, ConcurrentWritersObserversDirtyMarkAndHandler_StaySerialised) {
  constexpr int kRounds = 200;
  RecordingObserver hp;
  RecordingObserver sp;
  qk10->RegisterObserver(SMD_UID_MonitorHpVolume, 0, &hp);
  qk10->RegisterObserver(SMD_UID_MonitorSpVolume, 0, &sp);

  std::atomic<bool> writersDone{false};
  auto writer = [&](uint16_t id) {
    for (int i = 0; i < kRounds; ++i) qk10->SetPrm(id, 0, i % 100, 0, 0, true);
  };
  std::thread first(writer, SMD_UID_MonitorHpVolume);
  std::thread second(writer, SMD_UID_MonitorSpVolume);
  std::thread flags([&] {
    RecordingObserver transient;
    // At least one round, however soon the writers finish.
    do {
      qk10->setDirty(true);
      qk10->IsDirty();
      qk10->SetAsyncHandler(nullptr);
      qk10->SetAsyncHandler(&qk10Handler);
      IAsyncHandler* handler = nullptr;
      qk10->GetAsyncHandler(handler);
      qk10->RegisterObserver(SMD_UID_MonitorHpVolume, 0, &transient);
      qk10->UnregisterObserver(SMD_UID_MonitorHpVolume, 0, &transient);
    } while (!writersDone);
  });
  first.join();
  second.join();
  writersDone = true;
  flags.join();

  EXPECT_EQ(value(qk10, SMD_UID_MonitorHpVolume), (kRounds - 1) % 100);
  EXPECT_EQ(value(qk10, SMD_UID_MonitorSpVolume), (kRounds - 1) % 100);
  // Every write changed the value, and each was told once to its observer.
  EXPECT_EQ(hp.updates().size(), size_t(kRounds));
  EXPECT_EQ(sp.updates().size(), size_t(kRounds));
  EXPECT_EQ(qk10->IsDirty(), S_OK);
}

}  // namespace
