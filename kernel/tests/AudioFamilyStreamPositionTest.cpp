// The audio family front-end's output position, which the family's erase
// head follows: it moves only when a transfer list completes, to the end of
// the audio transferred before that list, so between two completions it
// stays at the start of the list that completed last.
#include <gtest/gtest.h>

#include <vector>

#include "FrontEndStreamsFixture.h"
#include "ToneClient.h"

namespace {

using namespace frontend_test;

constexpr UInt64 kMs = 1'000'000;
constexpr UInt32 kListFrames = kRate / 1000 * 20;

using StreamPositionTest = FrontEndStreamsTest;

TEST_F(StreamPositionTest, TheOutputPositionMovesByWholeListsOnlyAtCompletions) {
  ASSERT_TRUE(start(0));
  ToneClient client{8};
  ASSERT_EQ(clk::runAdvancing([&] { return engine->startClient(&client); }), kIOReturnSuccess);
  struct Move {
    UInt32 atMs;
    UInt32 frame;
  };
  std::vector<Move> moves;
  UInt32 last = output->getCurrentSampleFrame();
  for (UInt32 ms = 1; ms <= 600; ++ms) {
    clk::advance(kMs);
    const UInt32 frame = output->getCurrentSampleFrame();
    if (frame != last) moves.push_back({ms, frame});
    last = frame;
  }
  clk::runAdvancing([&] { return engine->stopClient(&client); });
  EXPECT_EQ(output->getProperty("SizeOfExtendSampleBuffer"), nullptr)
      << "the family's stream publishes no extension size";
  // 600 ms cover more than a ring (400 ms), so the position wraps.
  ASSERT_GE(moves.size(), 25u);
  for (size_t i = 1; i < moves.size(); ++i) {
    EXPECT_EQ(moves[i].frame, (moves[i - 1].frame + kListFrames) % kRingFrames)
        << "one list further at move " << i;
    EXPECT_EQ(moves[i].atMs - moves[i - 1].atMs, 20u) << "one completion per list of 20 ms";
  }
}

}  // namespace
