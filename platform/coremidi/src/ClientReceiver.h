#pragma once
// A client's receive thread: it calls the read callbacks of the client's
// input ports with what their sources received, in the order received. It
// blocks only on the platform clock, so tests on virtual time settle.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "Delivery.h"

namespace platform::coremidi {

class ClientReceiver : public std::enable_shared_from_this<ClientReceiver> {
 public:
  // Starts the thread; the server does so with the client's first input port.
  void start();
  void enqueue(Delivery delivery);
  // Drops what is queued for the port and waits for its callback in
  // progress, unless called from that callback.
  void dropPort(MIDIPortRef port);
  // Ends the thread once its callback in progress returns; from inside a
  // callback, the thread ends after it.
  void stop();

 private:
  void run();
  // Takes the next delivery, joined with those of its connection that came
  // within the coalescing window; false when the thread is to end.
  bool next(std::unique_lock<std::mutex>& lock, Delivery& delivery);

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Delivery> queue_;
  MIDIPortRef calling_ = 0;  // the port whose callback runs
  bool callingDropped_ = false;
  bool started_ = false;
  bool stopping_ = false;
  bool ended_ = false;
  std::thread thread_;
};

}  // namespace platform::coremidi
