#pragma once
// A plain FObject that counts its deletions.

#include "base/FObject.h"

class Probe final : public Quenhardt::FObject {
 public:
  ~Probe() override { ++deleted; }

  static inline int deleted = 0;
};
