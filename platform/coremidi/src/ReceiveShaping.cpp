/*
 * Holds the process-wide receive shaping, copied in and out under one lock so that no reader sees
 * it half written.
 */
#include <PlatformCoreMIDI/ReceiveShaping.h>

#include <mutex>

namespace platform::coremidi {

namespace {

std::mutex gLock;
ReceiveShaping gShaping;

}  // namespace

void setReceiveShaping(const ReceiveShaping& shaping) {
  std::lock_guard lock(gLock);
  gShaping = shaping;
}

ReceiveShaping receiveShaping() {
  std::lock_guard lock(gLock);
  return gShaping;
}

}  // namespace platform::coremidi
