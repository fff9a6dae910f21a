#pragma once
// Replaces the global allocation functions of the test binary that links
// the FailingAllocation library, bundles it loads included, so a test can
// make every allocation of one thread fail for a while.

namespace failing_allocation {

// While one lives, plain new throws std::bad_alloc and nothrow new answers
// null on the thread that made it.
class Scope {
 public:
  Scope();
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

}  // namespace failing_allocation
