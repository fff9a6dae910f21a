// The kernel's writes into the shared status block around the lock word.
#include <gtest/gtest.h>

#include "VelmorUSBAudioStatusBlockWriter.h"

namespace {

TEST(StatusBlockWriter, AWrapAddsTheRingAndTheWordIsFreeAfter) {
  USDStatusBlock block{};
  // Without a wrap the sample time stays where it was, at 0. The second call reports a wrap and
  // moves it on by one ring of 19200 frames.
  EXPECT_TRUE(VelmorUSBAudioStatusBlockWriter::writeTimeStamp(&block, 5, false, 19200));
  EXPECT_EQ(block.sampleTime, 0u);
  EXPECT_TRUE(VelmorUSBAudioStatusBlockWriter::writeTimeStamp(&block, 7, true, 19200));
  EXPECT_EQ(block.sampleTime, 19200u);
  EXPECT_EQ(block.hostTimeNanos, 7u);
  EXPECT_EQ(block.spinLock, kUSDLockFree);
}

TEST(StatusBlockWriter, AWordTheReaderHoldsIsNeitherWaitedForNorOverwritten) {
  USDStatusBlock block{};
  block.sampleTime = 100;
  block.hostTimeNanos = 200;
  // The test itself plays the reader, on the same thread, so a writer that waited for the word
  // would never return.
  block.spinLock = kUSDLockUser;
  block.streamingError = 1;
  block.inputWritePosition = 9;
  // A refused write returns false and leaves both times as they were, so the reader never sees one
  // changed without the other.
  EXPECT_FALSE(VelmorUSBAudioStatusBlockWriter::writeTimeStamp(&block, 7, true, 19200));
  EXPECT_EQ(block.sampleTime, 100u);
  EXPECT_EQ(block.hostTimeNanos, 200u);
  EXPECT_FALSE(VelmorUSBAudioStatusBlockWriter::clearForStart(&block));
  EXPECT_EQ(block.sampleTime, 100u);
  EXPECT_EQ(block.hostTimeNanos, 200u);
  EXPECT_EQ(block.streamingError, 1u);
  EXPECT_EQ(block.inputWritePosition, 9u);
  EXPECT_EQ(block.spinLock, kUSDLockUser) << "the reader gives it back itself";
  // Once the word is free, the same call succeeds, clears the fields checked below and leaves the
  // word free again.
  block.spinLock = kUSDLockFree;
  EXPECT_TRUE(VelmorUSBAudioStatusBlockWriter::clearForStart(&block));
  EXPECT_EQ(block.sampleTime, 0u);
  EXPECT_EQ(block.hostTimeNanos, 0u);
  EXPECT_EQ(block.streamingError, 0u);
  EXPECT_EQ(block.inputWritePosition, 0u);
  EXPECT_EQ(block.spinLock, kUSDLockFree);
}

}  // namespace
