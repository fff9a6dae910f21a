/*
 * Serves new from malloc and delete from free, with a per-thread flag that makes new fail while a
 * Scope lives. Deletes ignore the flag, so memory can still be released meanwhile.
 */
#include <PlatformTesting/FailingAllocation.h>

#include <cstdlib>
#include <new>

namespace {

// A flag, not a count: the first Scope to end on a thread clears it.
thread_local bool tFailing = false;

void* allocate(std::size_t size) {
  // malloc(0) may return null, which would read as a failure.
  return tFailing ? nullptr : std::malloc(size != 0 ? size : 1);
}

}  // namespace

namespace failing_allocation {

Scope::Scope() {
  tFailing = true;
}

Scope::~Scope() {
  tFailing = false;
}

}  // namespace failing_allocation

void* operator new(std::size_t size) {
  if (void* memory = allocate(size)) return memory;
  throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
  return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}

void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete[](void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}
