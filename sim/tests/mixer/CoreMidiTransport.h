#pragma once
// The computer's way to one mixer port through Core MIDI, found by unique id
// as the bulk plug-in finds it: the device published for USB location L and
// model-list position i is L | ((i + 1) << 8), its port p the entity
// device | ((p + 1) << 4) with source entity | 1 and destination entity | 2.
// A message goes out in pieces of at most 256 bytes, each its own packet
// list; the packets of each list received are joined into one delivery.

#include <CoreMIDI/CoreMIDI.h>

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace mixertest {

class CoreMidiTransport {
 public:
  CoreMidiTransport(uint32_t locationID, uint32_t modelPosition, uint32_t port);
  // Disposes the client; no delivery is in flight when it returns.
  ~CoreMidiTransport();
  CoreMidiTransport(const CoreMidiTransport&) = delete;
  CoreMidiTransport& operator=(const CoreMidiTransport&) = delete;

  // noErr once the client and its ports are made and every object was found.
  OSStatus status() const { return status_; }
  // False when a piece could not be sent; the rest is not sent.
  bool send(std::span<const uint8_t> message);
  // The deliveries received since the last call, in order.
  std::vector<std::vector<uint8_t>> take();

 private:
  static void read(const MIDIPacketList* list, void* refCon, void* connRefCon);
  OSStatus open(MIDIUniqueID deviceID, uint32_t port);

  MIDIClientRef client_ = 0;
  MIDIPortRef input_ = 0;
  MIDIPortRef output_ = 0;
  MIDIEndpointRef destination_ = 0;
  OSStatus status_;
  std::mutex mutex_;
  std::vector<std::vector<uint8_t>> received_;
};

}  // namespace mixertest
