#pragma once
// The mixer's way out: messages queue here and a thread of the mixer hands
// them to the computer when due, joined or cut into deliveries as the fault
// switches say. The same thread runs the mixer's one timer (the meter tick).
// It waits only on the platform clock, so a test on virtual time settles.

#include <sim/MidiDeviceSide.h>
#include <sim/MixerFaults.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sim::mixer {

class ReplyOutbox {
 public:
  // onTick runs on the outbox's thread, with no lock of the outbox held.
  explicit ReplyOutbox(std::function<void()> onTick);
  ~ReplyOutbox();
  ReplyOutbox(const ReplyOutbox&) = delete;
  ReplyOutbox& operator=(const ReplyOutbox&) = delete;

  void connect(MidiDeviceSide::ToHost toHost);
  void setFaults(const MixerFaults& faults);
  // Queues one message; an answer to the computer waits the reply delay.
  // Nothing is queued while no computer is connected.
  void post(std::vector<uint8_t> message, bool answer);
  // Between hold and release nothing is delivered, so the answers to one
  // piece of the computer's bytes go out together.
  void hold();
  void release();
  // The next tick; platform::clock::kNever cancels it.
  void scheduleTick(uint64_t deadline);

 private:
  struct Segment {
    std::vector<uint8_t> bytes;
    uint64_t due;
    bool startsDelivery;
  };

  void run();
  // Takes the due segments from the queue, as deliveries.
  std::vector<std::vector<uint8_t>> takeDue(uint64_t now);
  void deliver(const std::vector<std::vector<uint8_t>>& deliveries);

  const std::function<void()> onTick_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Segment> queue_;
  MixerFaults faults_;
  uint64_t tickAt_;
  bool connected_ = false;
  int holds_ = 0;
  bool woken_ = false;
  bool stopping_ = false;

  // Held while the computer's function runs, so detaching waits for it.
  std::mutex hostMutex_;
  MidiDeviceSide::ToHost toHost_;

  std::thread thread_;
};

}  // namespace sim::mixer
