#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "IntervalThread.h"
#include "MidiReceiveData.h"
#include "SysExTranslator.h"

class ICommandEngine;

// Cuts the bytes the bulk port delivers into system-exclusive messages and
// decodes them on its own thread, which hands each reply to the engine.
class MidiReceiveThread : public IntervalThread {
 public:
  // No reply of the mixer comes near this; a message that grows past it (an
  // F7 that never comes) is dropped instead of held without bound.
  static constexpr size_t kLongestMessage = 65536;

  MidiReceiveThread(ICommandEngine* engine, int periodMs);
  ~MidiReceiveThread() override;

  // One delivery, on the plug-in's thread; the bytes are valid during the call.
  void enqueue(const uint8_t* bytes, uint32_t length);
  bool isQueueEmpty();

 protected:
  void run() override;

 private:
  std::optional<MidiReceiveData> takeFirst();

  SysExTranslator translator_;
  std::deque<MidiReceiveData> queue_;  // under lock_
  // The message still open at the end of the last delivery; only the
  // delivering thread touches it.
  std::optional<MidiReceiveData> pending_;
};
