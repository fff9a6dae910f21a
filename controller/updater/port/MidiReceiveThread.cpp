/*
 * Joins delivered bytes into whole messages and decodes them on another thread. enqueue builds the
 * open message in pending_ without the lock and, at F7, moves it to queue_ under lock_. run then
 * empties that queue through the translator and returns.
 */
#include "MidiReceiveThread.h"

#include <mutex>

#include "UpdaterProtocol.h"

MidiReceiveThread::MidiReceiveThread(ICommandEngine* engine, int periodMs)
    : IntervalThread(periodMs, "Receive"), translator_(engine) {
  start();
}

MidiReceiveThread::~MidiReceiveThread() {
  // Stopped here, before queue_ and translator_, which run uses, are destroyed.
  stop();
}

void MidiReceiveThread::enqueue(const uint8_t* bytes, uint32_t length) {
  if (bytes == nullptr || isStop()) return;
  for (uint32_t i = 0; i < length; ++i) {
    const uint8_t byte = bytes[i];
    if (byte == UpdaterProtocol::kSysExStart) {
      // An F0 inside an open message discards the unfinished one and starts afresh.
      pending_.emplace();
    } else if (!pending_) {
      continue;
    }
    pending_->bytes.push_back(byte);
    if (byte == UpdaterProtocol::kSysExEnd) {
      std::lock_guard guard(lock_);
      queue_.push_back(std::move(*pending_));
      pending_.reset();
    } else if (pending_->bytes.size() >= kLongestMessage) {
      pending_.reset();
    }
  }
  wake();
}

bool MidiReceiveThread::isQueueEmpty() {
  std::lock_guard guard(lock_);
  return queue_.empty();
}

std::optional<MidiReceiveData> MidiReceiveThread::takeFirst() {
  std::lock_guard guard(lock_);
  if (queue_.empty()) return std::nullopt;
  MidiReceiveData first = std::move(queue_.front());
  queue_.pop_front();
  return first;
}

void MidiReceiveThread::run() {
  while (!isStop()) {
    // takeFirst releases the lock before decoding starts, so a delivery need not wait for the
    // translator.
    std::optional<MidiReceiveData> message = takeFirst();
    if (!message) return;
    translator_.read(message->bytes.data(), int(message->length()));
  }
}
