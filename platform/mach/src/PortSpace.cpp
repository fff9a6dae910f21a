/*
 * Keeps a table from names to entries: a live port with a queue, a dead name with references only,
 * or the name of a thread. Each call on a name takes the one lock, looks the entry up, checks its
 * rights and then changes it. A port's entry goes once it has neither queue nor references, and
 * names come from a counter that only rises, so an erased name is not given out again. A send
 * queues its own copy of the message and notifies the queue under the lock, so an arrival handler
 * must not call back into this class.
 */
#include "PortSpace.h"

#include <cstring>
#include <utility>

namespace platform::mach {

namespace {

// The highest count itself is allowed: 65535 references can be held, and one more is refused.
constexpr uint32_t kMaxRefs = 0xFFFF;

// Zero and the move dispositions fail here, so a send never takes a right away from the sender.
bool sendsAsIs(mach_msg_type_name_t disposition) {
  return disposition == MACH_MSG_TYPE_COPY_SEND || disposition == MACH_MSG_TYPE_MAKE_SEND;
}

}  // namespace

PortSpace& PortSpace::instance() {
  static PortSpace* const space = new PortSpace;
  return *space;
}

// The caller holds the lock. Stopping at MACH_PORT_DEAD keeps that reserved value from being given
// out and the counter from wrapping round to old names.
kern_return_t PortSpace::newName(mach_port_name_t* name) {
  if (next_ == MACH_PORT_DEAD) return KERN_NO_SPACE;
  *name = next_++;
  return KERN_SUCCESS;
}

kern_return_t PortSpace::allocateReceive(mach_port_name_t* name) {
  std::lock_guard guard(mutex_);
  const kern_return_t result = newName(name);
  if (result != KERN_SUCCESS) return result;
  // The name is fresh, so operator[] creates the entry here, with a receive right and no send
  // references.
  names_[*name].queue = std::make_unique<MessageQueue>();
  return KERN_SUCCESS;
}

kern_return_t PortSpace::insertRight(mach_port_name_t name, mach_port_t poly,
                                     mach_msg_type_name_t disposition) {
  std::lock_guard guard(mutex_);
  auto it = names_.find(name);
  if (it == names_.end()) return KERN_INVALID_NAME;
  Entry& entry = it->second;
  if (poly != name || entry.thread) return KERN_INVALID_VALUE;
  if (disposition == MACH_MSG_TYPE_MAKE_SEND) {
    if (!entry.queue) return KERN_INVALID_RIGHT;
  } else if (disposition == MACH_MSG_TYPE_COPY_SEND) {
    // Copying needs a send reference to copy, while making one needs only the receive right. A
    // dead name has no queue, so both are refused there even if it still holds references.
    if (!entry.queue || entry.sendRefs == 0) return KERN_INVALID_RIGHT;
  } else {
    return KERN_INVALID_VALUE;
  }
  if (entry.sendRefs >= kMaxRefs) return KERN_UREFS_OVERFLOW;
  ++entry.sendRefs;
  return KERN_SUCCESS;
}

kern_return_t PortSpace::deallocate(mach_port_name_t name) {
  std::lock_guard guard(mutex_);
  auto it = names_.find(name);
  if (it == names_.end()) return KERN_INVALID_NAME;
  // Thread names hold no counted references: the call succeeds and leaves the entry to
  // removeThreadName.
  if (it->second.thread) return KERN_SUCCESS;
  if (it->second.sendRefs == 0) return KERN_INVALID_RIGHT;
  --it->second.sendRefs;
  // A live port keeps its entry at zero references because its queue remains; a dead name goes
  // with its last one.
  eraseIfEmpty(it);
  return KERN_SUCCESS;
}

kern_return_t PortSpace::destroy(mach_port_name_t name) {
  std::lock_guard guard(mutex_);
  auto it = names_.find(name);
  if (it == names_.end()) return KERN_INVALID_NAME;
  if (it->second.thread) return KERN_SUCCESS;
  names_.erase(it);
  return KERN_SUCCESS;
}

kern_return_t PortSpace::modRefs(mach_port_name_t name, mach_port_right_t right,
                                 mach_port_delta_t delta) {
  std::lock_guard guard(mutex_);
  auto it = names_.find(name);
  if (it == names_.end()) return KERN_INVALID_NAME;
  Entry& entry = it->second;
  if (entry.thread) return KERN_SUCCESS;
  switch (right) {
    case MACH_PORT_RIGHT_RECEIVE:
      if (!entry.queue) return KERN_INVALID_RIGHT;
      // A name holds one receive right or none, so only 0 and -1 can apply.
      if (delta < -1 || delta > 0) return KERN_INVALID_VALUE;
      if (delta == -1) dropReceive(it);
      return KERN_SUCCESS;
    case MACH_PORT_RIGHT_SEND:
    case MACH_PORT_RIGHT_DEAD_NAME: {
      // Send references of a dead port are its dead-name references.
      if ((right == MACH_PORT_RIGHT_SEND) != bool(entry.queue)) return KERN_INVALID_RIGHT;
      // Added in 64 bits so that the sum cannot wrap: 1 reference with a delta of -2 gives -1 and
      // is refused, and 65535 with 1 is an overflow.
      const int64_t refs = int64_t(entry.sendRefs) + delta;
      if (refs < 0) return KERN_INVALID_VALUE;
      if (refs > kMaxRefs) return KERN_UREFS_OVERFLOW;
      entry.sendRefs = uint32_t(refs);
      // This may erase the entry, so neither it nor entry may be used afterwards.
      eraseIfEmpty(it);
      return KERN_SUCCESS;
    }
    default:
      return KERN_INVALID_VALUE;
  }
}

void PortSpace::dropReceive(Names::iterator entry) {
  entry->second.queue.reset();
  eraseIfEmpty(entry);
}

void PortSpace::eraseIfEmpty(Names::iterator entry) {
  if (!entry->second.queue && entry->second.sendRefs == 0) names_.erase(entry);
}

mach_msg_return_t PortSpace::send(const mach_msg_header_t* message, mach_msg_size_t size) {
  if (message == nullptr) return MACH_SEND_INVALID_DATA;
  if (size < sizeof(mach_msg_header_t) || size % 4 != 0) return MACH_SEND_MSG_TOO_SMALL;
  if (size > kMaxMessageSize) return MACH_SEND_TOO_LARGE;
  // The header is read only now that size is known to cover it.
  if (message->msgh_size != size) return MACH_SEND_INVALID_HEADER;
  const mach_msg_type_name_t disposition = MACH_MSGH_BITS_REMOTE(message->msgh_bits);
  if (!sendsAsIs(disposition)) return MACH_SEND_INVALID_HEADER;
  const mach_port_t destination = message->msgh_remote_port;

  // Allocating and copying happen before the lock is taken, so a large message does not hold up
  // other callers.
  std::vector<std::uint8_t> bytes(size);
  std::memcpy(bytes.data(), message, size);
  mach_msg_header_t header = *message;
  // The ports are turned: the receiver finds its own port as the local one and the sender's reply
  // port as the remote one.
  header.msgh_remote_port = message->msgh_local_port;
  header.msgh_local_port = destination;
  std::memcpy(bytes.data(), &header, sizeof header);

  std::lock_guard guard(mutex_);
  auto it = names_.find(destination);
  if (it == names_.end() || !it->second.queue) return MACH_SEND_INVALID_DEST;
  if (disposition == MACH_MSG_TYPE_COPY_SEND && it->second.sendRefs == 0) {
    return MACH_SEND_INVALID_DEST;
  }
  MessageQueue& queue = *it->second.queue;
  // When the queue takes no more, the copy is dropped and the handler is not told.
  if (!queue.push(std::move(bytes))) return MACH_SEND_NO_BUFFER;
  queue.notify();
  return MACH_MSG_SUCCESS;
}

mach_msg_return_t PortSpace::receive(mach_port_name_t name, std::vector<std::uint8_t>& message,
                                     size_t& remaining) {
  std::lock_guard guard(mutex_);
  auto it = names_.find(name);
  if (it == names_.end() || !it->second.queue) return MACH_RCV_INVALID_NAME;
  // An empty queue answers at once instead of waiting, and remaining is then left as it was.
  if (!it->second.queue->pop(message)) return MACH_RCV_TIMED_OUT;
  remaining = it->second.queue->size();
  return MACH_MSG_SUCCESS;
}

kern_return_t PortSpace::setArrivalHandler(mach_port_name_t name, ArrivalHandler handler,
                                           void* info) {
  std::lock_guard guard(mutex_);
  auto it = names_.find(name);
  if (it == names_.end() || !it->second.queue) return KERN_INVALID_NAME;
  it->second.queue->setHandler(handler, info);
  return KERN_SUCCESS;
}

kern_return_t PortSpace::addThreadName(mach_port_name_t* name) {
  std::lock_guard guard(mutex_);
  const kern_return_t result = newName(name);
  if (result == KERN_SUCCESS) names_[*name].thread = true;
  return result;
}

void PortSpace::removeThreadName(mach_port_name_t name) {
  std::lock_guard guard(mutex_);
  auto it = names_.find(name);
  // The thread check keeps this call from erasing a port.
  if (it != names_.end() && it->second.thread) names_.erase(it);
}

}  // namespace platform::mach
