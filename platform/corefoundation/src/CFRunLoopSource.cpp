/*
 * Creates run-loop sources, ties them to loops and modes, and passes their signals on to those
 * loops. A scheduling is recorded twice, in the source's own list and in the loop's list for the
 * mode, and both change together under the shared lock. It owns one reference to the source and
 * one to the mode string, which removal or invalidation gives back. Signalling sets a flag and
 * pokes the loops the source is scheduled in.
 */
#include <PlatformCF/CFText.h>

#include <cstdio>

#include "CFRunLoopInternal.h"

using cf::runloop::Deferred;

namespace {

// The copy keeps whatever pointer the retain callback returned, which may differ from the one
// passed in; the destructor hands that same pointer to the release callback.
CFRunLoopSourceContext retainedContext(const CFRunLoopSourceContext& context) {
  CFRunLoopSourceContext copy = context;
  if (copy.retain != nullptr && copy.info != nullptr)
    copy.info = const_cast<void*>(copy.retain(copy.info));
  return copy;
}

}  // namespace

__CFRunLoopSource::__CFRunLoopSource(CFIndex order, const CFRunLoopSourceContext& context)
    : Object(cf::kTypeRunLoopSource), order(order), context(retainedContext(context)) {}

__CFRunLoopSource::~__CFRunLoopSource() {
  if (context.release != nullptr && context.info != nullptr) context.release(context.info);
}

// Sources with different perform callbacks are never equal. Otherwise the context's own equal
// callback decides, or the info pointers do when there is none.
bool __CFRunLoopSource::equals(const Object& other) const {
  const auto& that = static_cast<const __CFRunLoopSource&>(other);
  if (context.perform != that.context.perform) return false;
  if (context.equal != nullptr) return context.equal(context.info, that.context.info);
  return context.info == that.context.info;
}

// Without a hash callback the info pointer is the hash, which agrees with the pointer comparison
// in equals. A context with its own equal needs a hash that agrees with it.
CFHashCode __CFRunLoopSource::hash() const {
  return context.hash != nullptr ? context.hash(context.info)
                                 : reinterpret_cast<CFHashCode>(context.info);
}

std::string __CFRunLoopSource::describe() const {
  char text[80];
  std::snprintf(text, sizeof text, "<CFRunLoopSource %p order %ld>", static_cast<const void*>(this),
                order);
  return text;
}

bool __CFRunLoopSource::runsIn(const __CFRunLoop& rl, const std::string& mode) const {
  for (const Schedule& s : schedules)
    if (s.rl == &rl &&
        (s.mode == mode || (s.mode == cf::runloop::kCommonModes && rl.isCommon(mode))))
      return true;
  return false;
}

CFTypeID CFRunLoopSourceGetTypeID(void) {
  return cf::kTypeRunLoopSource;
}

// Refuses a missing context and any version but 0. The caller owns the first reference.
CFRunLoopSourceRef CFRunLoopSourceCreate(CFAllocatorRef, CFIndex order,
                                         CFRunLoopSourceContext* context) {
  if (context == nullptr || context->version != 0) return nullptr;
  return reinterpret_cast<CFRunLoopSourceRef>(new __CFRunLoopSource(order, *context));
}

void CFRunLoopAddSource(CFRunLoopRef ref, CFRunLoopSourceRef sourceRef, CFRunLoopMode mode) {
  __CFRunLoop* rl = cf::runloop::loop(ref);
  __CFRunLoopSource* source = cf::runloop::source(sourceRef);
  if (rl == nullptr || source == nullptr || mode == nullptr) return;
  const std::string name = platform::cf::utf8Text(mode);
  {
    std::lock_guard guard(cf::runloop::lock());
    if (!source->valid) return;
    // Adding the same source twice to one mode must do nothing, or removal, which takes out a
    // single entry, would leave the source scheduled.
    for (const auto& s : source->schedules)
      if (s.rl == rl && s.mode == name) return;
    CFRetain(source);
    CFRetain(mode);
    rl->modes[name].sources.push_back(source);
    source->schedules.push_back({rl, name, mode});
    // A signal sent before the source was scheduled had no loop to wake, so the wake-up is made up
    // for here.
    if (source->signalled) rl->poke();
  }
  // Called with the lock released, since the callout may use run-loop functions that take the same
  // non-recursive mutex.
  if (source->context.schedule != nullptr)
    source->context.schedule(source->context.info, ref, mode);
}

void CFRunLoopRemoveSource(CFRunLoopRef ref, CFRunLoopSourceRef sourceRef, CFRunLoopMode mode) {
  __CFRunLoop* rl = cf::runloop::loop(ref);
  __CFRunLoopSource* source = cf::runloop::source(sourceRef);
  if (rl == nullptr || source == nullptr || mode == nullptr) return;
  const std::string name = platform::cf::utf8Text(mode);
  // Declared before the guard so that it is destroyed after it: the cancel callouts and releases
  // then run with the lock already free.
  Deferred deferred;
  std::lock_guard guard(cf::runloop::lock());
  auto& schedules = source->schedules;
  for (auto it = schedules.begin(); it != schedules.end(); ++it) {
    if (it->rl == rl && it->mode == name) {
      deferred.cancel(source, ref, it->modeRef);
      deferred.release(it->modeRef);
      deferred.release(source);
      schedules.erase(it);
      cf::runloop::eraseOne(rl->modes[name].sources, source);
      return;
    }
  }
}

Boolean CFRunLoopContainsSource(CFRunLoopRef ref, CFRunLoopSourceRef sourceRef,
                                CFRunLoopMode mode) {
  const __CFRunLoop* rl = cf::runloop::loop(ref);
  const __CFRunLoopSource* source = cf::runloop::source(sourceRef);
  if (rl == nullptr || source == nullptr) return false;
  const std::string name = platform::cf::utf8Text(mode);
  std::lock_guard guard(cf::runloop::lock());
  // A named mode also counts when the source reaches it through the common modes; asking for the
  // common modes themselves needs an entry under that exact name.
  if (name != cf::runloop::kCommonModes) return source->runsIn(*rl, name);
  for (const auto& s : source->schedules)
    if (s.rl == rl && s.mode == name) return true;
  return false;
}

void CFRunLoopSourceSignal(CFRunLoopSourceRef sourceRef) {
  __CFRunLoopSource* source = cf::runloop::source(sourceRef);
  if (source == nullptr) return;
  std::lock_guard guard(cf::runloop::lock());
  if (!source->valid) return;
  // A flag, not a count: signals that arrive before it is cleared merge into one.
  source->signalled = true;
  for (const auto& s : source->schedules) s.rl->poke();
}

void CFRunLoopSourceInvalidate(CFRunLoopSourceRef sourceRef) {
  __CFRunLoopSource* source = cf::runloop::source(sourceRef);
  if (source == nullptr) return;
  Deferred deferred;
  std::lock_guard guard(cf::runloop::lock());
  if (!source->valid) return;
  source->valid = false;
  source->signalled = false;
  // A source scheduled in three modes gets three cancel callouts and gives back three references
  // to itself and three to mode strings. They are only queued here, so the source outlives the
  // loop.
  for (const auto& s : source->schedules) {
    cf::runloop::eraseOne(s.rl->modes[s.mode].sources, source);
    deferred.cancel(source, reinterpret_cast<CFRunLoopRef>(s.rl), s.modeRef);
    deferred.release(s.modeRef);
    deferred.release(source);
  }
  source->schedules.clear();
}

Boolean CFRunLoopSourceIsValid(CFRunLoopSourceRef sourceRef) {
  const __CFRunLoopSource* source = cf::runloop::source(sourceRef);
  if (source == nullptr) return false;
  std::lock_guard guard(cf::runloop::lock());
  return source->valid;
}
