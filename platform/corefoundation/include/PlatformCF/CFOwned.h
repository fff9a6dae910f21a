#pragma once
// One reference to a CF object, released when the holder goes.

#include <CoreFoundation/CFBase.h>

#include <memory>
#include <type_traits>

namespace platform::cf {

struct CFReleaser {
  void operator()(CFTypeRef ref) const {
    if (ref != nullptr) CFRelease(ref);
  }
};

template <typename Ref>
using CFOwned = std::unique_ptr<std::remove_pointer_t<Ref>, CFReleaser>;

}  // namespace platform::cf
