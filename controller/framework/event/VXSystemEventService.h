#pragma once

#include <memory>

#include "VXImplCache.h"
#include "VXSystemEventAbstractImpl.h"

// The process's one system event implementation while any facade holds it.
class VXSystemEventService {
 public:
  static VXSystemEventService& instance();

  std::shared_ptr<VXSystemEventAbstractImpl> implementation();

 private:
  VXSystemEventService();

  VXImplCache<VXSystemEventAbstractImpl> cache_;
};
