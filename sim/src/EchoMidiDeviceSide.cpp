/*
 * Sends bytes from the host straight back through the connected callback, under the lock, and
 * drops them while none is connected.
 */
#include "sim/EchoMidiDeviceSide.h"

#include <utility>

namespace sim {

void EchoMidiDeviceSide::connect(ToHost toHost) {
  std::lock_guard lock(m_lock);
  m_toHost = std::move(toHost);
}

void EchoMidiDeviceSide::fromHost(std::span<const uint8_t> bytes) {
  std::lock_guard lock(m_lock);
  if (m_toHost) m_toHost(bytes);
}

}  // namespace sim
