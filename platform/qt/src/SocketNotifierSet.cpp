#include <PlatformQt/SocketNotifierSet.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>

namespace platform::qt {

namespace {

short requested(QSocketNotifier::Type type) {
  switch (type) {
    case QSocketNotifier::Read:
      return POLLIN;
    case QSocketNotifier::Write:
      return POLLOUT;
    case QSocketNotifier::Exception:
      return POLLPRI;
  }
  return 0;
}

// A hang-up or an error is readiness too: the reader or writer learns of it
// from its next call, as with Qt's own dispatchers.
bool ready(const pollfd& entry) {
  return (entry.revents & (entry.events | POLLHUP | POLLERR)) != 0;
}

}  // namespace

SocketNotifierSet::SocketNotifierSet(CFRunLoopRef runLoop) : runLoop_(runLoop) {
  CFRetain(runLoop_);
}

SocketNotifierSet::~SocketNotifierSet() {
  if (watcher_.joinable()) {
    {
      std::lock_guard held(lock_);
      ending_ = true;
    }
    changed_.notify_all();
    endPoll();
    watcher_.join();
  }
  if (wakeFd_ >= 0) ::close(wakeFd_);
  CFRelease(runLoop_);
}

void SocketNotifierSet::add(QSocketNotifier* notifier) {
  const int fd = int(notifier->socket());
  if (fd < 0 || registered(notifier)) return;
  entries_.push_back({notifier, fd, notifier->type()});
  ++entriesVersion_;
  if (!watcher_.joinable()) {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
      qWarning("SocketNotifierSet: no eventfd; descriptors do not end a wait");
      return;
    }
    watcher_ = std::thread([this] { watch(); });
  }
}

void SocketNotifierSet::remove(QSocketNotifier* notifier) {
  if (std::erase_if(entries_, [&](const Entry& entry) { return entry.notifier == notifier; }))
    ++entriesVersion_;
}

void SocketNotifierSet::endPoll() {
  const uint64_t one = 1;
  (void)!::write(wakeFd_, &one, sizeof one);
}

bool SocketNotifierSet::registered(QSocketNotifier* notifier) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& entry) { return entry.notifier == notifier; });
}

std::vector<pollfd> SocketNotifierSet::pollSet() const {
  std::vector<pollfd> fds;
  fds.reserve(entries_.size());
  for (const Entry& entry : entries_) fds.push_back({entry.fd, requested(entry.type), 0});
  return fds;
}

bool SocketNotifierSet::activateReady() {
  if (entries_.empty()) return false;
  std::vector<pollfd> fds = pollSet();
  if (::poll(fds.data(), nfds_t(fds.size()), 0) <= 0) return false;
  // A handler may remove or add notifiers, so the ready ones are taken first
  // and each is looked up again before it is activated.
  std::vector<QSocketNotifier*> readyOnes;
  for (size_t i = 0; i < fds.size(); ++i)
    if (ready(fds[i])) readyOnes.push_back(entries_[i].notifier);
  bool activated = false;
  for (QSocketNotifier* notifier : readyOnes) {
    if (!registered(notifier)) continue;
    QEvent event(QEvent::SockAct);
    QCoreApplication::sendEvent(notifier, &event);
    activated = true;
  }
  return activated;
}

void SocketNotifierSet::startWatching() {
  if (wakeFd_ < 0 || entries_.empty()) return;
  bool unpark = false;
  {
    std::lock_guard held(lock_);
    if (watchedVersion_ != entriesVersion_) {
      watched_ = pollSet();
      watchedVersion_ = entriesVersion_;
      // A watcher in its poll takes the new set at once.
      if (!parked_) endPoll();
    }
    ++round_;
    watching_ = true;
    unpark = parked_;
  }
  if (unpark) changed_.notify_all();
}

void SocketNotifierSet::stopWatching() {
  if (wakeFd_ < 0) return;
  std::lock_guard held(lock_);
  watching_ = false;
}

void SocketNotifierSet::watch() {
  std::unique_lock held(lock_);
  // Parked until the first round, and after a ready descriptor until the
  // round after it: the thread handles it before its next wait.
  bool park = true;
  uint64_t parkedRound = 0;
  for (;;) {
    if (park) {
      parked_ = true;
      changed_.wait(held, [&] { return ending_ || round_ != parkedRound; });
      parked_ = false;
    }
    if (ending_) return;
    std::vector<pollfd> fds = watched_;
    fds.push_back({wakeFd_, POLLIN, 0});
    held.unlock();
    bool anyReady = false;
    while (!anyReady) {
      if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0) continue;
      if (fds.back().revents != 0) break;
      for (size_t i = 0; i + 1 < fds.size(); ++i) {
        // A descriptor closed under its notifier stays out of the poll
        // rather than waking the loop again and again.
        if (fds[i].revents & POLLNVAL) fds[i].fd = -1;
        anyReady |= ready(fds[i]);
      }
    }
    uint64_t count = 0;
    (void)!::read(wakeFd_, &count, sizeof count);
    held.lock();
    // The wake-up under the lock: once stopWatching has the lock no wake-up
    // of its round follows.
    if (anyReady && watching_) {
      watching_ = false;
      CFRunLoopWakeUp(runLoop_);
    }
    park = anyReady;
    parkedRound = round_;
  }
}

}  // namespace platform::qt
