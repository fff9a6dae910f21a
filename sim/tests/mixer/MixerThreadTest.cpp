// The mixer used from several threads at once while its own thread streams
// meters: the computer's messages, knob turns, fault switches and detaching.

#include <atomic>
#include <thread>

#include "MixerFixture.h"

namespace mixertest {
namespace {

using MixerThreads = MixerFixture;

// Requests, knob turns and fault switches race with the meter stream, while this thread alone
// moves the virtual time.
TEST_F(MixerThreads, ConcurrentUseKeepsEveryDeliveryWhole) {
  std::atomic<int> largest{0};
  mixer->connect([&](std::span<const uint8_t> bytes) {
    largest = std::max(largest.load(), int(bytes.size()));
    recorder.function()(bytes);
  });
  send(kMeterStart);
  send(kActiveSense);
  std::thread requests([&] {
    for (int i = 0; i < 200; ++i) {
      send(getPrm(0x01, 0x69));
      send(kRequestAllData);
    }
  });
  std::thread knobs([&] {
    for (int i = 0; i < 200; ++i) mixer->turnKnob(233, 0, i % 128);
  });
  std::thread faults([&] {
    for (int i = 0; i < 50; ++i) mixer->setFaults({.deliveryLimit = size_t(100 + 50 * i)});
  });
  for (int step = 0; step < 100; ++step) {
    platform::clock::advance(10 * kMs);
    // Renewed at steps 0 and 50, that is every 500 ms of virtual time, to keep the meters running.
    if (step % 50 == 0) send(kActiveSense);
  }
  requests.join();
  knobs.join();
  faults.join();
  settle();
  // The limits set above go up to 100 + 50 * 49 = 2550, yet no delivery may exceed 2048 bytes.
  EXPECT_LE(largest.load(), 2048);
  EXPECT_FALSE(recorder.take().empty());
}

TEST_F(MixerThreads, NothingArrivesOnceDetached) {
  send(kMeterStart);
  send(kActiveSense);
  std::thread requests([&] {
    for (int i = 0; i < 100; ++i) send(kRequestAllData);
  });
  platform::clock::advance(100 * kMs);
  mixer->connect({});
  // Emptied after detaching, not before: a delivery arriving between the two calls would otherwise
  // be left over and fail the last check. The requests may still be running.
  recorder.take();
  requests.join();
  platform::clock::advance(200 * kMs);
  EXPECT_TRUE(recorder.take().empty());
}

}  // namespace
}  // namespace mixertest
