// An allocation that fails inside the plug-in is a result code for the
// host, never an exception across the interface.

#include <PlatformTesting/FailingAllocation.h>

#include "MemApiFixture.h"
#include "RecordingObserver.h"

namespace {

using MemApiAllocationTest = MemApiFixture;

TEST_F(MemApiAllocationTest, FailedAllocationsAnswerOutOfMemoryAndChangeNothing) {
  RecordingObserver kept;
  RecordingObserver refused;
  ASSERT_EQ(qk20->RegisterObserver(SMD_UID_MonitorHpVolume, 0, &kept), S_OK);
  {
    failing_allocation::Scope failing;
    EXPECT_EQ(qk20->RegisterObserver(SMD_UID_MonitorHpVolume, 0, &refused), E_OUTOFMEMORY);
    EXPECT_EQ(qk20->UnregisterObserver(SMD_UID_MonitorHpVolume, 0, &kept), E_OUTOFMEMORY);
    uint8_t* data = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(qk20->GetSceneData(&data, &size, true), E_OUTOFMEMORY);
    EXPECT_EQ(data, nullptr);
  }
  EXPECT_EQ(qk20->IsRegisteredObserver(SMD_UID_MonitorHpVolume, 0, &kept), S_OK);
  EXPECT_EQ(qk20->IsRegisteredObserver(SMD_UID_MonitorHpVolume, 0, &refused), S_FALSE);
  EXPECT_EQ(qk20->UnregisterObserver(SMD_UID_MonitorHpVolume, 0, &kept), S_OK);
}

}  // namespace
